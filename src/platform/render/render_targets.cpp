#include "platform/render/render_targets.h"

#include <algorithm>

namespace lumetta {

namespace {
// Multisampled pixels per band: a working-size photo is four bands, an HD photo thirteen.
constexpr long long band_pixel_budget = 200 * 1000;

void texture_storage(GLuint texture, GLint internal, glm::ivec2 size, GLenum format, GLenum type) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, size.x, size.y, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
}  // namespace

bool hdr_target::ensure(glm::ivec2 size, int samples) {
    if (size.x <= 0 || size.y <= 0) return false;
    // Band buffers freed by release_samples() are made again.
    if (m_fbo && size == m_size && samples == m_samples && (samples <= 1 || m_ms_fbo)) return true;
    release();
    glGenFramebuffers(1, &m_fbo);
    glGenTextures(1, &m_color);
    glGenTextures(1, &m_depth);
    texture_storage(m_color, GL_RGBA16F, size, GL_RGBA, GL_HALF_FLOAT);
    texture_storage(m_depth, GL_DEPTH_COMPONENT24, size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_depth, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    m_size = size;
    m_samples = samples;
    m_band_height = size.y;
    if (samples > 1) {
        const long long rows = std::max<long long>(1, band_pixel_budget / size.x);
        const int bands = static_cast<int>((size.y + rows - 1) / rows);
        m_band_height = (size.y + bands - 1) / bands;  // even bands, none a sliver
        glGenFramebuffers(1, &m_ms_fbo);
        glGenRenderbuffers(1, &m_ms_color);
        glGenRenderbuffers(1, &m_ms_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_ms_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, size.x, m_band_height);
        glBindRenderbuffer(GL_RENDERBUFFER, m_ms_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, m_band_height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, m_ms_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ms_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_ms_depth);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (bands > 1) {
            const glm::ivec2 band{size.x, m_band_height};
            glGenFramebuffers(1, &m_band_fbo);
            glGenTextures(1, &m_band_color);
            glGenTextures(1, &m_band_depth);
            texture_storage(m_band_color, GL_RGBA16F, band, GL_RGBA, GL_HALF_FLOAT);
            texture_storage(m_band_depth, GL_DEPTH_COMPONENT24, band, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, m_band_fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_band_color, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_band_depth, 0);
            ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
    }
    return ok;
}

int hdr_target::band_count() const {
    if (!m_ms_fbo || m_band_height <= 0) return 1;
    return (m_size.y + m_band_height - 1) / m_band_height;
}

glm::ivec2 hdr_target::band_rows(int band) const {
    if (!m_ms_fbo) return {0, m_size.y};
    const int first = band * m_band_height;
    return {first, std::min(m_band_height, m_size.y - first)};
}

void hdr_target::bind_band(int band) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_ms_fbo ? m_ms_fbo : m_fbo);
    glViewport(0, -band_rows(band).x, m_size.x, m_size.y);
}

void hdr_target::resolve(int band) {
    if (!m_ms_fbo) return;
    const glm::ivec2 rows = band_rows(band);
    const GLbitfield both = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ms_fbo);
    if (!m_band_fbo) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
        glBlitFramebuffer(0, 0, m_size.x, m_size.y, 0, 0, m_size.x, m_size.y, both, GL_NEAREST);
    } else {
        // A resolving blit may not move the pixels (GLES 3, WebGL 2): resolve in place into the
        // band's own textures, then copy the band to its rows.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_band_fbo);
        glBlitFramebuffer(0, 0, m_size.x, rows.y, 0, 0, m_size.x, rows.y, both, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_band_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
        glBlitFramebuffer(0, 0, m_size.x, rows.y, 0, rows.x, m_size.x, rows.x + rows.y, both, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

void hdr_target::release_samples() {
    if (m_ms_fbo) glDeleteFramebuffers(1, &m_ms_fbo);
    if (m_ms_color) glDeleteRenderbuffers(1, &m_ms_color);
    if (m_ms_depth) glDeleteRenderbuffers(1, &m_ms_depth);
    if (m_band_fbo) glDeleteFramebuffers(1, &m_band_fbo);
    if (m_band_color) glDeleteTextures(1, &m_band_color);
    if (m_band_depth) glDeleteTextures(1, &m_band_depth);
    m_ms_fbo = m_ms_color = m_ms_depth = m_band_fbo = m_band_color = m_band_depth = 0;
}

void hdr_target::release() {
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_color) glDeleteTextures(1, &m_color);
    if (m_depth) glDeleteTextures(1, &m_depth);
    if (m_ms_fbo) glDeleteFramebuffers(1, &m_ms_fbo);
    if (m_ms_color) glDeleteRenderbuffers(1, &m_ms_color);
    if (m_ms_depth) glDeleteRenderbuffers(1, &m_ms_depth);
    if (m_band_fbo) glDeleteFramebuffers(1, &m_band_fbo);
    if (m_band_color) glDeleteTextures(1, &m_band_color);
    if (m_band_depth) glDeleteTextures(1, &m_band_depth);
    m_fbo = m_color = m_depth = m_ms_fbo = m_ms_color = m_ms_depth = 0;
    m_band_fbo = m_band_color = m_band_depth = 0;
    m_size = {0, 0};
    m_samples = 1;
}

bool color_target::ensure(glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0) return false;
    if (m_fbo && size == m_size) return true;
    release();
    glGenFramebuffers(1, &m_fbo);
    glGenTextures(1, &m_color);
    texture_storage(m_color, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color, 0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    m_size = size;
    return ok;
}

void color_target::release() {
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_color) glDeleteTextures(1, &m_color);
    m_fbo = m_color = 0;
    m_size = {0, 0};
}

}  // namespace lumetta
