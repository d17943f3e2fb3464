/*
 * Collects line segments as triangles on the CPU and draws them with one call. init must succeed
 * before draw, which uses the program and buffers it made; add appends six vertices per segment,
 * and draw uploads whatever has gathered. The list survives a draw, so it grows until clear is
 * called. release deletes the GL objects, which the destructor leaves alone.
 */
#include "platform/render/line_batch.h"

#include <algorithm>
#include <cmath>

#include "platform/color_math.h"
#include "platform/render/gl_program.h"
#include "platform/render/scene_shaders.h"
#include "platform/scene/render_components.h"

namespace lumetta {

// Defined here, where gl_program is a complete type, because the unique_ptr member must be able to
// delete it.
line_batch::line_batch() = default;
line_batch::~line_batch() = default;

bool line_batch::init(engine_log& log) {
    m_program = gl_program::create(log, "lines", scene_shaders::line_vertex, scene_shaders::line_fragment);
    if (!m_program) return false;
    m_u_view_proj = m_program->uniform("u_view_proj");
    m_u_half_viewport = m_program->uniform("u_half_viewport_px");
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    // Each attribute pointer below records the buffer bound at that moment, so this bind has to
    // come first.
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
    const float width = std::isfinite(line.width_px) ? std::clamp(line.width_px, 0.5f, 64.0f) : 1.0f;
    const glm::vec4 color(srgb_to_linear(glm::clamp(glm::vec3(line.color), 0.0f, 1.0f)), line.color.a);
    // Four points give three segments, or four when looped. Two points never loop, as that would
    // draw the same segment twice.
    const std::size_t segments = line.loop && n > 2 ? n : n - 1;
    auto place = [&](const glm::vec3& p) {
        return line.world_space ? p : glm::vec3(node_world * glm::vec4(p, 1.0f));
    };
    static const glm::vec2 corners[6] = {{-1, 0}, {1, 0}, {1, 1}, {-1, 0}, {1, 1}, {-1, 1}};
    for (std::size_t s = 0; s < segments; ++s) {
        // The modulo matters only for a loop's closing segment, which runs from the last point
        // back to the first.
        const glm::vec3 a = place(line.points[s]), b = place(line.points[(s + 1) % n]);
        // One NaN or infinite coordinate makes the whole sum non-finite, so a bad point drops just
        // the segments that touch it.
        if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) continue;
        for (const glm::vec2& c : corners) m_vertices.push_back({a, b, glm::vec3(c, width), color});
    }
}

void line_batch::draw(const glm::mat4& view_proj, glm::ivec2 viewport_px) {
    if (m_vertices.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    const std::size_t bytes = m_vertices.size() * sizeof(vertex);
    if (bytes > m_capacity) {
        // Doubling leaves room to grow: one segment takes 6 vertices of 52 bytes, 312 in all, so
        // the buffer gets 624 and a second segment needs no reallocation.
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
    // Lines leave no depth behind, so they cannot hide what is drawn after them. The mask goes
    // back on below because it also governs depth clears.
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void line_batch::release() {
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    m_vbo = m_vao = 0;
    // A zero capacity makes the first draw after another init allocate storage for the new buffer.
    m_capacity = 0;
    m_program.reset();
}

}  // namespace lumetta
