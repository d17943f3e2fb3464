#include "platform/render/render_targets.h"

#include <algorithm>

namespace lumetta {

namespace {
// Multisampled pixels per band (13 MB of samples): an HD photo is ten bands. Each band is a pass
// over the scene's draws; at 200 000 (thirteen bands) an HD photo took about 10 ms more for the
// same peak memory: the band's samples are freed before the effects run, whose targets then take
// their place. Bands are columns a whole number of the rasteriser's 64-pixel tiles wide: llvmpipe
// ends each pass on its slowest tile, and a band of rows gives every pass a few of the figure's
// costly tiles among many cheap ones, while a column holds the figure's tiles together (an HD
// photo 256-pixel columns drew about 7 ms faster than 108-row bands for the same samples).
// The band layout shows through rounding only: each band's viewport offset moves the positions
// the shadow look-ups compare by a hair, which re-rolls the grain of a soft penumbra here and there.
constexpr long long band_pixel_budget = 280 * 1000;
constexpr int tile_px = 64;

// Leaves the texture bound, so a caller can go on to change its parameters. There is one mip
// level, and GL's default minifying filter expects a full chain, so the filter must be set for the
// texture to be sampled.
void texture_storage(GLuint texture, GLint internal, glm::ivec2 size, GLenum format, GLenum type) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, size.x, size.y, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
}  // namespace

bool hdr_target::attachments::make(glm::ivec2 size, int samples, bool with_depth) {
    renderbuffers = samples > 1;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (samples > 1) {
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        if (with_depth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else {
        glGenTextures(1, &color);
        texture_storage(color, GL_RGBA16F, size, GL_RGBA, GL_HALF_FLOAT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        if (with_depth) {
            glGenTextures(1, &depth);
            texture_storage(depth, GL_DEPTH_COMPONENT24, size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
            // Linear filtering would mix depths across an edge into a value that lies on neither
            // surface, and GLES 3 treats such a depth texture as incomplete when sampled without
            // comparison.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void hdr_target::attachments::release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    for (GLuint* name : {&color, &depth}) {
        if (!*name) continue;
        // Renderbuffer and texture names are separate namespaces, so the flag set by make() picks
        // the matching delete call.
        if (renderbuffers) glDeleteRenderbuffers(1, name);
        else glDeleteTextures(1, name);
    }
    fbo = color = depth = 0;
}

bool hdr_target::ensure(glm::ivec2 size, int samples, bool keep_depth) {
    if (size.x <= 0 || size.y <= 0) return false;
    keep_depth = keep_depth || samples <= 1;  // drawn into directly, the depth is the depth test's
    // The whole-picture textures serve any number of samples while they hold the depth asked
    // for: the live view and a photo of one size (a window at the photo's size while the shutter
    // waits, a working-size photo) take turns on them without making them again, each time.
    if (m_full.fbo && size == m_size && (m_depth_kept || !keep_depth)) {
        if (samples != m_samples) release_samples();
        m_samples = samples;
        return samples <= 1 || m_ms.fbo || make_bands();  // band buffers freed by release_samples()
    }
    release();
    const bool ok = m_full.make(size, 1, keep_depth);
    m_size = size;
    m_samples = samples;
    m_depth_kept = keep_depth;
    m_band_width = size.x;
    return (samples <= 1 || make_bands()) && ok;
}

bool hdr_target::make_bands() {
    const long long columns = band_pixel_budget / m_size.y / tile_px * tile_px;
    m_band_width = static_cast<int>(std::clamp<long long>(columns, tile_px, m_size.x));
    const int bands = (m_size.x + m_band_width - 1) / m_band_width;
    const glm::ivec2 band{m_band_width, m_size.y};
    bool ok = m_ms.make(band, m_samples, true);
    // Desktop GL resolves a band straight to its place; GLES 3 and WebGL 2 need a stop between.
    if (bands > 1 && !gl_is_desktop()) ok = m_band.make(band, 1, m_depth_kept) && ok;
    return ok;
}

int hdr_target::band_count() const {
    if (!m_ms.fbo || m_band_width <= 0) return 1;
    return (m_size.x + m_band_width - 1) / m_band_width;
}

glm::ivec4 hdr_target::band_area(int band) const {
    if (!m_ms.fbo) return {0, 0, m_size.x, m_size.y};
    const int first = band * m_band_width;
    return {first, 0, std::min(m_band_width, m_size.x - first), m_size.y};
}

void hdr_target::bind_band(int band) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_ms.fbo ? m_ms.fbo : m_full.fbo);
    const glm::ivec4 area = band_area(band);
    glViewport(-area.x, -area.y, m_size.x, m_size.y);
}

void hdr_target::resolve(int band) {
    if (!m_ms.fbo) return;
    const glm::ivec4 a = band_area(band);
    const GLbitfield kept = GL_COLOR_BUFFER_BIT | (m_depth_kept ? GL_DEPTH_BUFFER_BIT : 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ms.fbo);
    if (!m_band.fbo) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_full.fbo);
        glBlitFramebuffer(0, 0, a.z, a.w, a.x, a.y, a.x + a.z, a.y + a.w, kept, GL_NEAREST);
    } else {
        // A resolving blit may not move the pixels (GLES 3, WebGL 2): resolve in place into the
        // band's own textures, then copy the band to its place.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_band.fbo);
        glBlitFramebuffer(0, 0, a.z, a.w, 0, 0, a.z, a.w, kept, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_band.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_full.fbo);
        glBlitFramebuffer(0, 0, a.z, a.w, a.x, a.y, a.x + a.z, a.y + a.w, kept, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_full.fbo);
}

// The resolved picture stays in the full-size textures. Until ensure() runs again, band_count() is
// 1 and bind_band() selects the full-size framebuffer.
void hdr_target::release_samples() {
    m_ms.release();
    m_band.release();
}

void hdr_target::release() {
    ++m_generation;
    m_full.release();
    release_samples();
    m_size = {0, 0};
    m_samples = 1;
    m_depth_kept = true;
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
