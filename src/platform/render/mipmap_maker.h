// Fills a texture's mipmap levels with our own small program instead of glGenerateMipmap. Each
// level is a bilinear tap of the one above at its texel centres (a 2x2 average for even sizes),
// in linear light for sRGB textures: what the drivers' own blit does. Mesa's software rasteriser
// builds that blit's shader anew in every process, a hundred milliseconds or more per texture
// format at start-up, and its on-disk cache does not keep it; this program's compiled form is kept
// like the scene shaders', so a second start pays nothing for it.
#pragma once

#include <memory>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

namespace lumetta {

class engine_log;
class gl_program;

// Levels of a full chain for a picture of `size`: 1 + floor(log2 of the larger side).
int mipmap_level_count(glm::ivec2 size);

class mipmap_maker {
public:
    mipmap_maker();
    ~mipmap_maker();
    mipmap_maker(const mipmap_maker&) = delete;
    mipmap_maker& operator=(const mipmap_maker&) = delete;

    bool init(engine_log& log);
    // Allocates levels 1.. of the bound-or-not 2D `texture` (level 0 of `size`, in
    // `internal_format` / `format` / `type` as it was made) and draws each from the one above.
    // Leaves the framebuffer, viewport, program, vertex array, texture unit 0 and depth, blend,
    // cull and scissor state changed; the texture's base and max level are back at their defaults.
    void make(GLuint texture, glm::ivec2 size, GLenum internal_format, GLenum format, GLenum type);
    void release();

private:
    std::unique_ptr<gl_program> m_program;
    GLint m_u_texel = -1;
    GLuint m_fbo = 0, m_vao = 0, m_sampler = 0;
};

}  // namespace lumetta
