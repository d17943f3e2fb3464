// Base colour images as sRGB textures with mipmaps, uploaded once per image. Texture coordinates
// follow GL: (0, 0) is the bottom-left of the picture, so the top-down rows of image_data are
// uploaded in reverse. An uploaded image's pixels are let go: images are decoded to be drawn, and
// the GPU copy is the one kept (a renderer made later over the same scene would find them gone).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/gl_api.h"

#include "platform/mesh.h"

namespace lumetta {

class mipmap_maker;

class texture_cache {
public:
    texture_cache() = default;
    texture_cache(const texture_cache&) = delete;
    texture_cache& operator=(const texture_cache&) = delete;

    // Uploads fill their mipmaps with `mips` (which outlives the cache's textures).
    void init(mipmap_maker& mips) { m_mips = &mips; }

    // The image's texture; the white texture when there is none or it is unusable. An upload
    // draws its mipmaps: the framebuffer, viewport, program and vertex array are then changed.
    GLuint get(const std::shared_ptr<const image_data>& image);
    GLuint white();
    void sweep();
    void release();
    std::uint64_t uploads() const { return m_uploads; }

private:
    struct entry {
        std::weak_ptr<const image_data> source;
        GLuint texture = 0;
    };
    std::unordered_map<const image_data*, entry> m_entries;
    mipmap_maker* m_mips = nullptr;
    GLuint m_white = 0;
    std::uint64_t m_uploads = 0;
};

}  // namespace lumetta
