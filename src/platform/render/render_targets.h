// Framebuffers the renderer draws into: the half-float scene target with its depth texture (what
// the post chain reads) and plain RGBA8 targets (the screen, render textures). Each keeps its GL
// objects and reallocates only when asked for another size.
#pragma once

#include <cstdint>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

namespace lumetta {

class hdr_target {
public:
    hdr_target() = default;
    hdr_target(const hdr_target&) = delete;
    hdr_target& operator=(const hdr_target&) = delete;
    ~hdr_target() = default;  // release() with the context current

    // samples > 1: the scene is drawn into multisampled buffers and resolve() averages them into
    // the textures (depth takes one sample: the post chain reads distances, not coverage). Those
    // buffers hold a band of columns, not the whole picture: a large photo is drawn band by band,
    // so its samples never all sit in memory at once (at 2400 x 1080 they would be 124 MB).
    // keep_depth false (multisampled only): no whole-picture depth is needed, for effects that
    // never read it (10 MB at 2400 x 1080); depth() is then 0 unless the target already had one.
    bool ensure(glm::ivec2 size, int samples = 1, bool keep_depth = true);
    // Bands the scene is drawn in (1 without multisampling); band i covers band_area(i).
    int band_count() const;
    glm::ivec4 band_area(int band) const;  // first column, first row, width, height
    // Binds where band `band` is drawn, with the viewport placed so that the whole picture's
    // projection draws that band's pixels.
    void bind_band(int band);
    void resolve(int band);
    GLuint color() const { return m_full.color; }
    GLuint depth() const { return m_full.depth; }
    glm::ivec2 size() const { return m_size; }
    // Moves whenever the whole-picture textures are made again or let go: what they held is gone.
    std::uint64_t generation() const { return m_generation; }
    void release();
    // Frees the multisampled band buffers once every band is resolved, keeping the resolved
    // colour and depth for the effects: a photo's post chain then does not run on top of them.
    void release_samples();

private:
    // A framebuffer with its colour and (optional) depth: textures for one sample, so the effects
    // can read them, multisampled renderbuffers otherwise.
    struct attachments {
        GLuint fbo = 0, color = 0, depth = 0;
        bool renderbuffers = false;
        bool make(glm::ivec2 size, int samples, bool with_depth);
        void release();
    };
    bool make_bands();

    attachments m_full;
    attachments m_ms;    // a band of samples
    attachments m_band;  // a resolved band, when there are several
    glm::ivec2 m_size{0};
    int m_samples = 1;
    bool m_depth_kept = true;
    int m_band_width = 0;
    std::uint64_t m_generation = 0;
};

class color_target {
public:
    color_target() = default;
    color_target(const color_target&) = delete;
    color_target& operator=(const color_target&) = delete;

    bool ensure(glm::ivec2 size);
    GLuint fbo() const { return m_fbo; }
    GLuint color() const { return m_color; }
    glm::ivec2 size() const { return m_size; }
    void release();

private:
    GLuint m_fbo = 0, m_color = 0;
    glm::ivec2 m_size{0};
};

}  // namespace lumetta
