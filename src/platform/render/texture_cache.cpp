/*
 * Turns decoded RGBA images into GL textures on first request and hands the same texture back
 * afterwards. get() looks an image up by address, uploads its pixels if they are usable and
 * otherwise falls back to one shared white texture. Entries hold their image weakly, so sweep()
 * can delete the textures whose image is gone, while release() deletes them all. These calls need
 * the GL context current.
 */
#include "platform/render/texture_cache.h"

#include <cstring>
#include <vector>

#include "platform/render/mipmap_maker.h"

namespace lumetta {

namespace {

GLuint upload(const image_data& image, mipmap_maker* mips) {
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(image.height));
    // Reverses the row order: with height 4, output row 0 is read from image row 3.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(flipped.data() + row * static_cast<std::size_t>(y),
                    image.rgba.data() + row * static_cast<std::size_t>(image.height - 1 - y), row);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    if (mips) mips->make(t, {image.width, image.height}, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    else glGenerateMipmap(GL_TEXTURE_2D);
    // The parameters below apply to whatever is bound, so t is bound again after the mipmap step.
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

// upload() copies height rows of width * 4 bytes without checking, so a short buffer must be
// turned away here: a 2x2 image needs 16 bytes.
bool usable(const image_data& image) {
    return image.width > 0 && image.height > 0 && image.width <= 16384 && image.height <= 16384 &&
           image.rgba.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
}

}  // namespace

GLuint texture_cache::white() {
    if (!m_white) {
        const std::uint8_t px[4] = {255, 255, 255, 255};
        glGenTextures(1, &m_white);
        glBindTexture(GL_TEXTURE_2D, m_white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return m_white;
}

GLuint texture_cache::get(const std::shared_ptr<const image_data>& image) {
    if (!image) return white();
    auto it = m_entries.find(image.get());
    if (it != m_entries.end()) {
        // A new image can be allocated at a freed one's address. The weak pointer tells them
        // apart, and the stale texture is deleted before the new upload.
        if (it->second.source.lock() == image) return it->second.texture ? it->second.texture : white();
        if (it->second.texture) glDeleteTextures(1, &it->second.texture);
        m_entries.erase(it);
    }
    // The entry is made even for an unusable image; its texture stays 0, so later calls return
    // white without trying again.
    entry& e = m_entries[image.get()];
    e.source = image;
    if (usable(*image)) {
        e.texture = upload(*image, m_mips);
        ++m_uploads;
        // From now on the picture lives on the GPU (mesh.h): the decoded copy, megabytes for a
        // backdrop, is let go. The object stays, with its size, as the key of this texture.
        const_cast<image_data&>(*image).rgba = std::vector<std::uint8_t>();
    }
    return e.texture ? e.texture : white();
}

void texture_cache::sweep() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.source.expired()) {
            if (it->second.texture) glDeleteTextures(1, &it->second.texture);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void texture_cache::release() {
    for (auto& [key, e] : m_entries)
        if (e.texture) glDeleteTextures(1, &e.texture);
    m_entries.clear();
    if (m_white) glDeleteTextures(1, &m_white);
    // Zero lets white() create the texture again.
    m_white = 0;
}

}  // namespace lumetta
