// Decoding image files (PNG, JPEG) into RGBA8, rows top-down.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/mesh.h"

namespace lumetta {

std::shared_ptr<image_data> load_image_file(const std::filesystem::path& file, std::string& error);

}  // namespace lumetta
