// Blurred copies of backdrop pictures, one per picture and "_BlurSize" value in use. Blurring once
// when the value changes and drawing the copy with one texture tap costs far less on a CPU
// rasteriser than a kernel over every backdrop pixel of every frame. The copy is a Gaussian blur
// made at the mip level where the kernel stays small, so its cost does not grow with the radius.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

#include "platform/mesh.h"

namespace lumetta {

class engine_log;
class gl_program;
class mipmap_maker;

// Gaussian standard deviation, as a fraction of the picture's larger side, for a "_BlurSize".
float backdrop_blur_sigma(float blur_size);

class blur_cache {
public:
    blur_cache();
    ~blur_cache();
    blur_cache(const blur_cache&) = delete;
    blur_cache& operator=(const blur_cache&) = delete;

    // The copies' mipmaps are drawn by `mips`, which outlives the cache's textures.
    bool init(engine_log& log, mipmap_maker& mips);
    // The blurred copy of `source` (its sRGB texture `source_texture`) for `blur_size` > 0; makes it
    // when missing. Leaves the framebuffer binding and viewport changed when it draws.
    // `width_texels`, when given, receives the copy's width.
    GLuint get(const std::shared_ptr<const image_data>& source, GLuint source_texture, float blur_size,
               int* width_texels = nullptr);
    // Frees copies that were not asked for since the last sweep.
    void sweep();
    void release();
    std::uint64_t blurs_made() const { return m_made; }

private:
    struct entry {
        std::weak_ptr<const image_data> source;
        GLuint texture = 0;
        int width = 0;
        bool used = true;
    };
    GLuint make(GLuint source_texture, glm::ivec2 source_size, float blur_size, int& width);

    std::unique_ptr<gl_program> m_program;
    mipmap_maker* m_mips = nullptr;
    GLint m_u_direction = -1, m_u_sigma = -1, m_u_lod = -1;
    GLuint m_fbo = 0, m_vao = 0, m_scratch = 0;
    glm::ivec2 m_scratch_size{0};
    std::map<std::pair<const image_data*, float>, entry> m_entries;
    std::uint64_t m_made = 0;
};

}  // namespace lumetta
