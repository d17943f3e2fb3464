// The command line shared by the window and the headless runner.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

constexpr int min_window_photo_rows = 1080;
constexpr int max_window_photo_rows = 2160;

struct command_line {
    bool headless = false;
    bool help = false;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> check_model;
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> photos;
    std::optional<std::filesystem::path> assets;
    std::optional<std::filesystem::path> android_root;
    std::optional<glm::ivec2> native_size;
    int photo_height = min_window_photo_rows;  // the window's HD photos: rows, 1080 to 2160
    std::optional<std::string> language;
    std::optional<std::string> platform;  // "android" or "desktop"
    std::optional<std::string> channel;   // "china" or "google"
    std::optional<bool> ads;
    bool print_record = false;            // print the restored autosave record and exit (headless)
};

// Parses argv; on a bad argument returns nullopt and sets error to a message naming it.
std::optional<command_line> parse_command_line(const std::vector<std::string>& args, std::string& error);
std::string command_line_help();

// The size of an HD photo taken in a window of this size: the window's own pixels are hardly better
// than the working size, so the picture is rendered offscreen at the window's shape with `rows`
// rows (kept within 1080 to 2160).
glm::ivec2 window_photo_size(glm::ivec2 window, int rows);

}  // namespace lumetta
