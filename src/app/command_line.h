// The command line shared by the window and the headless runner.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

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
    std::optional<std::string> language;
    std::optional<std::string> platform;  // "android" or "desktop"
    std::optional<std::string> channel;   // "china" or "google"
    std::optional<bool> ads;
    bool print_record = false;            // print the restored autosave record and exit (headless)
};

// Parses argv; on a bad argument returns nullopt and sets error to a message naming it.
std::optional<command_line> parse_command_line(const std::vector<std::string>& args, std::string& error);
std::string command_line_help();

}  // namespace lumetta
