/*
 * Expands polylines into six vertices per segment on the CPU and leaves the widening to pixel
 * width to the vertex stage. add() fills m_vertices between calls to clear(), and draw(),
 * screen_rect(), same_as() and keep() all read that list without changing it. init() has to
 * succeed before draw(), which uploads the whole list again on each call. The GL names live from
 * init() to release().
 */
#include "platform/render/line_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/color_math.h"
#include "platform/render/gl_program.h"
#include "platform/render/scene_shaders.h"
#include "platform/scene/render_components.h"

namespace lumetta {

line_batch::line_batch() = default;
// Defined here, where gl_program is a complete type, as the unique_ptr needs. It deletes no buffer
// or vertex array; release() does that, while the context is still current.
line_batch::~line_batch() = default;

bool line_batch::init(engine_log& log) {
    m_program = gl_program::create(log, "lines", scene_shaders::line_vertex, scene_shaders::line_fragment);
    if (!m_program) return false;
    m_u_view_proj = m_program->uniform("u_view_proj");
    m_u_half_viewport = m_program->uniform("u_half_viewport_px");
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    // The vertex array records which buffer each attribute pointer reads, so the buffer is bound
    // before the pointers are set. It has no storage yet: draw() allocates that under the same
    // name, which keeps these pointers valid.
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(vertex), at(offsetof(vertex, from)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(vertex), at(offsetof(vertex, to)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(vertex), at(offsetof(vertex, corner)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(vertex), at(offsetof(vertex, color)));
    glBindVertexArray(0);
    return true;
}

void line_batch::add(const line_renderer& line, const glm::mat4& node_world) {
    const std::size_t n = line.points.size();
    if (n < 2) return;
    // A NaN would pass through std::clamp unchanged, so widths that are not finite become 1 pixel
    // first.
    const float width = std::isfinite(line.width_px) ? std::clamp(line.width_px, 0.5f, 64.0f) : 1.0f;
    const glm::vec4 color(srgb_to_linear(glm::clamp(glm::vec3(line.color), 0.0f, 1.0f)), line.color.a);
    // A loop over 4 points gives 4 segments, the last from point 3 back to point 0. A loop of 2
    // points stays one segment, as closing it would blend the same line twice.
    const std::size_t segments = line.loop && n > 2 ? n : n - 1;
    auto place = [&](const glm::vec3& p) {
        return line.world_space ? p : glm::vec3(node_world * glm::vec4(p, 1.0f));
    };
    static const glm::vec2 corners[6] = {{-1, 0}, {1, 0}, {1, 1}, {-1, 0}, {1, 1}, {-1, 1}};
    for (std::size_t s = 0; s < segments; ++s) {
        const glm::vec3 a = place(line.points[s]), b = place(line.points[(s + 1) % n]);
        // One NaN or infinity among the six coordinates makes the sum non-finite. The whole
        // segment is skipped, so the list stays a multiple of six vertices, the stride
        // screen_rect() walks by.
        if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) continue;
        for (const glm::vec2& c : corners) m_vertices.push_back({a, b, glm::vec3(c, width), color});
    }
}

bool line_batch::same_as(const std::vector<float>& kept) const {
    // Compares bits, so 0.0 and -0.0 count as different.
    return kept.size() * sizeof(float) == m_vertices.size() * sizeof(vertex) &&
           (kept.empty() || std::memcmp(kept.data(), m_vertices.data(), kept.size() * sizeof(float)) == 0);
}

void line_batch::keep(std::vector<float>& into) const {
    into.resize(m_vertices.size() * sizeof(vertex) / sizeof(float));
    if (!into.empty()) std::memcpy(into.data(), m_vertices.data(), into.size() * sizeof(float));
}

glm::ivec4 line_batch::screen_rect(const glm::mat4& view_proj, glm::ivec2 viewport_px) const {
    // Starts inside out, so that lo stays above hi if no segment reaches the screen.
    glm::vec2 lo(1e30f), hi(-1e30f);
    const glm::vec2 half(viewport_px.x * 0.5f, viewport_px.y * 0.5f);
    // Each segment's six corners share its ends and width; clipped at the near side as drawn.
    for (std::size_t i = 0; i + 5 < m_vertices.size(); i += 6) {
        const vertex& v = m_vertices[i];
        glm::vec4 c0 = view_proj * glm::vec4(v.from, 1.0f), c1 = view_proj * glm::vec4(v.to, 1.0f);
        constexpr float near_w = 1e-3f;
        if (c0.w < near_w && c1.w < near_w) continue;
        // Moves the end behind the near side along the segment to w = near_w. With w of -1 and 1
        // the factor is 1.001 / 2 = 0.5005. The other end is at or beyond near_w here, so the
        // divisor is above zero.
        if (c0.w < near_w) c0 = glm::mix(c0, c1, (near_w - c0.w) / (c1.w - c0.w));
        if (c1.w < near_w) c1 = glm::mix(c1, c0, (near_w - c1.w) / (c0.w - c1.w));
        const float reach = v.corner.z + 2.0f;  // half the width across and along, with room
        for (const glm::vec4& c : {c0, c1}) {
            const glm::vec2 px = (glm::vec2(c) / std::max(c.w, near_w) + 1.0f) * half;
            // A position that cannot be computed gives the whole viewport, since too large a
            // rectangle still covers the quads.
            if (!std::isfinite(px.x + px.y)) return {0, 0, viewport_px.x, viewport_px.y};
            lo = glm::min(lo, px - reach);
            hi = glm::max(hi, px + reach);
        }
    }
    if (!(lo.x <= hi.x)) return glm::ivec4(0);
    const glm::ivec4 r(std::max(0.0f, std::floor(std::max(lo.x, -1.0f))), std::max(0.0f, std::floor(std::max(lo.y, -1.0f))),
                       std::min(static_cast<float>(viewport_px.x), std::ceil(std::min(hi.x, 1e6f))),
                       std::min(static_cast<float>(viewport_px.y), std::ceil(std::min(hi.y, 1e6f))));
    // A quad wholly right of an 800 pixel viewport, say from 900 to 950, gives x0 = 900 and x1 =
    // 800, which becomes the empty rectangle.
    return r.z > r.x && r.w > r.y ? r : glm::ivec4(0);
}

void line_batch::draw(const glm::mat4& view_proj, glm::ivec2 viewport_px, const std::vector<glm::ivec4>* clip) {
    if (m_vertices.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    const std::size_t bytes = m_vertices.size() * sizeof(vertex);
    // Doubling leaves room to grow: 6 vertices take 312 bytes and reserve 624, so 12 vertices fit
    // without a new allocation.
    if (bytes > m_capacity) {
        m_capacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_vertices.data());
    m_program->use();
    glUniformMatrix4fv(m_u_view_proj, 1, GL_FALSE, &view_proj[0][0]);
    glUniform2f(m_u_half_viewport, viewport_px.x * 0.5f, viewport_px.y * 0.5f);
    glBindVertexArray(m_vao);
    glDisable(GL_CULL_FACE);
    // Colours with alpha below one blend over the scene; opaque ones come out the same either way.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Lines leave the depth buffer as it was, so crossing segments do not hide each other or what
    // is drawn later.
    glDepthMask(GL_FALSE);
    if (!clip) {
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
    } else {
        glEnable(GL_SCISSOR_TEST);
        // Every rectangle draws the full list, so translucent lines blend twice where rectangles
        // overlap. An empty list draws nothing, unlike a null one.
        for (const glm::ivec4& r : *clip) {
            glScissor(r.x, r.y, r.z - r.x, r.w - r.y);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
        }
        glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void line_batch::release() {
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    m_vbo = m_vao = 0;
    // The storage went with the buffer; zero makes the first draw() after another init() allocate
    // again.
    m_capacity = 0;
    m_program.reset();
}

}  // namespace lumetta
