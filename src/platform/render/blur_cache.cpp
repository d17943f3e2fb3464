#include "platform/render/blur_cache.h"

#include <algorithm>
#include <cmath>

#include "platform/render/gl_program.h"
#include "platform/render/mipmap_maker.h"

namespace lumetta {

namespace {

// A full-screen triangle; the fragment stage walks a 1D Gaussian along u_direction, reading the
// source at mip level u_lod (its own level 0 for the second pass).
const char* const blur_vertex = R"(
out vec2 v_uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const blur_fragment = R"(
in vec2 v_uv;
out vec4 frag;
uniform sampler2D u_source;
uniform vec2 u_direction;  // one texel of the output along the pass's axis, in uv
uniform float u_sigma;     // in output texels
uniform float u_lod;
void main() {
    // Pairs of taps merged into one bilinear tap each (the linear-sampling trick): 3 sigma reach.
    float w0 = 1.0;
    vec4 sum = textureLod(u_source, v_uv, u_lod);
    float total = 1.0;
    float inv = 1.0 / (2.0 * u_sigma * u_sigma);
    for (int i = 1; i < 12; i += 2) {
        float a = float(i), b = float(i + 1);
        float wa = exp(-a * a * inv), wb = exp(-b * b * inv);
        float w = wa + wb;
        float offset = (a * wa + b * wb) / max(w, 1e-8);
        vec2 d = u_direction * offset;
        // Clamped to the picture: a backdrop's far edge must not bleed into this one.
        sum += w * (textureLod(u_source, clamp(v_uv + d, 0.0, 1.0), u_lod) +
                    textureLod(u_source, clamp(v_uv - d, 0.0, 1.0), u_lod));
        total += 2.0 * w;
    }
    frag = sum / total;
}
)";

// The kernel above reaches 12 texels: sigma up to 4 texels at the level the pass reads.
constexpr float max_sigma_texels = 4.0f;
// A Gaussian this wide (in texels of the copy) leaves no detail the copy's own texel grid could
// not hold (under 2 % of the contrast at half its resolution): a smaller copy than the picture,
// a quarter of the memory and of the blur's work at each level down.
constexpr float min_sigma_texels = 0.8f;

}  // namespace

float backdrop_blur_sigma(float blur_size) {
    // "_BlurSize" 0..6 in the panel: 6 gives a soft wash of about 2 % of the picture's width.
    return std::isfinite(blur_size) ? std::clamp(blur_size, 0.0f, 100.0f) * 0.0035f : 0.0f;
}

blur_cache::blur_cache() = default;
blur_cache::~blur_cache() = default;

bool blur_cache::init(engine_log& log, mipmap_maker& mips) {
    m_mips = &mips;
    m_program = gl_program::create(log, "backdrop_blur", blur_vertex, blur_fragment);
    if (!m_program) return false;
    m_u_direction = m_program->uniform("u_direction");
    m_u_sigma = m_program->uniform("u_sigma");
    m_u_lod = m_program->uniform("u_lod");
    m_program->bind_sampler("u_source", 0);
    glGenFramebuffers(1, &m_fbo);
    glGenVertexArrays(1, &m_vao);
    return true;
}

GLuint blur_cache::make(GLuint source_texture, glm::ivec2 source_size, float blur_size, int& width) {
    const float sigma_src = backdrop_blur_sigma(blur_size) * static_cast<float>(std::max(source_size.x, source_size.y));
    // The level where sigma fits the kernel; the output has that level's size (a blurred picture
    // holds no detail finer than it), at least a few texels.
    int level = 0;
    while (level < 12 && (sigma_src / static_cast<float>(1 << level) > max_sigma_texels ||
                          sigma_src / static_cast<float>(2 << level) >= min_sigma_texels))
        ++level;
    const glm::ivec2 size = glm::max(glm::ivec2(4), source_size / (1 << level));
    const float sigma = std::max(sigma_src / static_cast<float>(1 << level), 0.3f);
    width = size.x;

    // The copy is kept for as long as the backdrop shows: 8-bit sRGB like its source picture, half
    // the size of half floats, and a blur of an 8-bit picture holds no finer steps than it. The
    // scratch, gone after the blur, keeps the first pass's sum in half floats.
    auto storage = [](GLuint t, glm::ivec2 s, bool kept) {
        glBindTexture(GL_TEXTURE_2D, t);
        if (kept) glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, s.x, s.y, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kept ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    if (m_scratch_size != size) {
        if (!m_scratch) glGenTextures(1, &m_scratch);
        storage(m_scratch, size, false);
        m_scratch_size = size;
    }
    GLuint out = 0;
    glGenTextures(1, &out);
    storage(out, size, true);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, size.x, size.y);
    glBindVertexArray(m_vao);
    m_program->use();
    glActiveTexture(GL_TEXTURE0);
    // Across: the source's level `level` into the scratch texture; then down: scratch into the copy.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_scratch, 0);
    glBindTexture(GL_TEXTURE_2D, source_texture);
    glUniform2f(m_u_direction, 1.0f / static_cast<float>(size.x), 0.0f);
    glUniform1f(m_u_sigma, sigma);
    glUniform1f(m_u_lod, static_cast<float>(level));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, out, 0);
    glBindTexture(GL_TEXTURE_2D, m_scratch);
    glUniform2f(m_u_direction, 0.0f, 1.0f / static_cast<float>(size.y));
    glUniform1f(m_u_lod, 0.0f);
    // Desktop GL encodes writes to an sRGB texture only when asked; ES always does.
    if (gl_is_desktop()) glEnable(GL_FRAMEBUFFER_SRGB);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (gl_is_desktop()) glDisable(GL_FRAMEBUFFER_SRGB);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_mips->make(out, size, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    // The scratch is as big as the picture (6 MB for a backdrop photo) and a blur is made once
    // per picture and size: it is not worth keeping between blurs.
    glDeleteTextures(1, &m_scratch);
    m_scratch = 0;
    m_scratch_size = {0, 0};
    ++m_made;
    return out;
}

GLuint blur_cache::get(const std::shared_ptr<const image_data>& source, GLuint source_texture, float blur_size,
                       int* width_texels) {
    if (!source || source->width <= 0 || source->height <= 0) return source_texture;
    const auto key = std::make_pair(source.get(), blur_size);
    auto it = m_entries.find(key);
    if (it != m_entries.end() && it->second.source.lock() == source) {
        it->second.used = true;
        if (width_texels) *width_texels = it->second.width;
        return it->second.texture;
    }
    if (it != m_entries.end()) {
        glDeleteTextures(1, &it->second.texture);
        m_entries.erase(it);
    }
    entry& e = m_entries[key];
    e.source = source;
    e.texture = make(source_texture, {source->width, source->height}, blur_size, e.width);
    if (width_texels) *width_texels = e.width;
    return e.texture;
}

void blur_cache::sweep() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->second.used || it->second.source.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = m_entries.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

void blur_cache::release() {
    for (auto& [key, e] : m_entries) glDeleteTextures(1, &e.texture);
    m_entries.clear();
    if (m_scratch) glDeleteTextures(1, &m_scratch);
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    m_scratch = m_fbo = m_vao = 0;
    m_scratch_size = {0, 0};
    m_program.reset();
}

}  // namespace lumetta
