// Pictures of the screen for the photo code, taken through the front end's render services: the
// scene alone for photos (no control, dialog or advertisement is ever in one), and the screen as
// shown for the engine's screenshot-to-file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

class engine;

// The scene at the current resolution, rendered now and encoded as an opaque PNG. Empty, with
// `error` saying why, when the program draws nothing, the render fails or the encoding does.
std::vector<std::uint8_t> capture_scene_png(engine& e, glm::ivec2& size, std::string& error);

// Where a screenshot named `file` goes: a bare name lands in the photos folder.
std::filesystem::path screenshot_path(const engine& e, const std::filesystem::path& file);

// The screen as shown, interface included, written as a PNG to screenshot_path(file), replacing
// any file there; missing folders are made.
bool write_screenshot(engine& e, const std::filesystem::path& file, std::string& error);

}  // namespace lumetta
