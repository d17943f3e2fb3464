// Framebuffers the renderer draws into: the half-float scene target with its depth texture (what
// the post chain reads) and plain RGBA8 targets (the screen, render textures). Each keeps its GL
// objects and reallocates only when asked for another size.
#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace lumetta {

class hdr_target {
public:
    hdr_target() = default;
    hdr_target(const hdr_target&) = delete;
    hdr_target& operator=(const hdr_target&) = delete;
    ~hdr_target() = default;  // release() with the context current

    // samples > 1: the scene is drawn into multisampled buffers and resolve() averages them into
    // the textures (depth takes one sample: the post chain reads distances, not coverage).
    bool ensure(glm::ivec2 size, int samples = 1);
    GLuint fbo() const { return m_ms_fbo ? m_ms_fbo : m_fbo; }  // where the scene is drawn
    void resolve();
    GLuint color() const { return m_color; }
    GLuint depth() const { return m_depth; }
    glm::ivec2 size() const { return m_size; }
    void release();

private:
    GLuint m_fbo = 0, m_color = 0, m_depth = 0;
    GLuint m_ms_fbo = 0, m_ms_color = 0, m_ms_depth = 0;
    glm::ivec2 m_size{0};
    int m_samples = 1;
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
