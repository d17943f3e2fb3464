/*
 * Decodes an image file with stb_image and copies the pixels into a shared image_data, or returns
 * null with the reason in error.
 */
#include "platform/image_file.h"

#include <stb/stb_image.h>

namespace lumetta {

std::shared_ptr<image_data> load_image_file(const std::filesystem::path& file, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The 4 asks for RGBA whatever the file holds; channels still receives the file's own count.
    stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        error = file.string() + ": cannot decode image (" + (why ? why : "unknown reason") + ")";
        return nullptr;
    }
    auto img = std::make_shared<image_data>();
    img->name = file.filename().string();
    img->width = w;
    img->height = h;
    img->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return img;
}

}  // namespace lumetta
