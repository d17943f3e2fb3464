#include "platform/render/mipmap_maker.h"

#include <algorithm>

#include "platform/render/gl_program.h"

namespace lumetta {

namespace {

const char* const mip_vertex = R"(
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The level above is the only one the texture offers while this one is drawn (base = max level),
// so the tap reads it and never the level being written.
const char* const mip_fragment = R"(
out vec4 frag;
uniform sampler2D u_source;
uniform vec2 u_texel;  // one texel of the level being drawn, in uv
void main() {
    frag = textureLod(u_source, gl_FragCoord.xy * u_texel, 0.0);
}
)";

bool is_srgb(GLenum internal_format) { return internal_format == GL_SRGB8_ALPHA8 || internal_format == GL_SRGB8; }

}  // namespace

int mipmap_level_count(glm::ivec2 size) {
    int levels = 1;
    for (int side = std::max(size.x, size.y); side > 1; side >>= 1) ++levels;
    return levels;
}

mipmap_maker::mipmap_maker() = default;
mipmap_maker::~mipmap_maker() = default;

bool mipmap_maker::init(engine_log& log) {
    m_program = gl_program::create(log, "mipmap", mip_vertex, mip_fragment);
    if (!m_program) return false;
    m_u_texel = m_program->uniform("u_texel");
    m_program->bind_sampler("u_source", 0);
    glGenFramebuffers(1, &m_fbo);
    glGenVertexArrays(1, &m_vao);
    glGenSamplers(1, &m_sampler);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void mipmap_maker::make(GLuint texture, glm::ivec2 size, GLenum internal_format, GLenum format, GLenum type) {
    const int levels = mipmap_level_count(size);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // ES (WebGL 2) counts a framebuffer incomplete when its level lies outside the texture's base
    // and max level, which the draw below narrows to the level read; its own blit has no start-up
    // cost to avoid there.
    if (!gl_is_desktop()) {
        glGenerateMipmap(GL_TEXTURE_2D);
        return;
    }
    for (int level = 1; level < levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internal_format), std::max(1, size.x >> level),
                     std::max(1, size.y >> level), 0, format, type, nullptr);
    if (levels > 1 && m_program) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        // Desktop GL writes sRGB levels encoded only when asked; ES always does.
        const bool srgb_writes = gl_is_desktop() && is_srgb(internal_format);
        if (srgb_writes) glEnable(GL_FRAMEBUFFER_SRGB);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glBindVertexArray(m_vao);
        glBindSampler(0, m_sampler);
        m_program->use();
        for (int level = 1; level < levels; ++level) {
            const glm::ivec2 s{std::max(1, size.x >> level), std::max(1, size.y >> level)};
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level - 1);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level - 1);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
            glViewport(0, 0, s.x, s.y);
            glUniform2f(m_u_texel, 1.0f / static_cast<float>(s.x), 1.0f / static_cast<float>(s.y));
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindSampler(0, 0);
        if (srgb_writes) glDisable(GL_FRAMEBUFFER_SRGB);
        glBindVertexArray(0);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
}

void mipmap_maker::release() {
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_sampler) glDeleteSamplers(1, &m_sampler);
    m_fbo = m_vao = m_sampler = 0;
    m_program.reset();
}

}  // namespace lumetta
