// Android's absolute folders where they are on this machine: unchanged on the phone, and below the
// engine's android_root when the desktop runs the phone's code paths (--platform android), so those
// paths write real files without touching the desktop's own /sdcard.
#pragma once

#include <filesystem>
#include <string_view>

namespace lumetta {

class engine;

// Where photos go on the phone.
inline constexpr const char* android_photo_folder = "/sdcard/DCIM/lumetta";

std::filesystem::path android_path(const engine& e, std::string_view android_absolute_path);

}  // namespace lumetta
