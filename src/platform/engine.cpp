/*
 * Implements the screen size bookkeeping, the lookup of named resources, and the folder and
 * language defaults taken from the environment. Both screen setters raise the same revision
 * counter, so a caller can compare it with an earlier value to notice a change. read_text goes
 * through resolve, so names are checked in one place. The folder functions fall back from XDG
 * settings to paths below home().
 */
#include "platform/engine.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lumetta {

void screen::set_native_size(glm::ivec2 size) {
    m_native = size;
    m_resolution = size;
    ++m_revision;
}

void screen::set_resolution(int width, int height, bool full_screen) {
    // A refused size leaves the revision alone as well.
    if (width <= 0 || height <= 0) return;
    m_resolution = {width, height};
    m_full_screen = full_screen;
    ++m_revision;
}

std::optional<std::filesystem::path> resources::resolve(const std::string& name) const {
    namespace fs = std::filesystem;
    if (name.empty()) return std::nullopt;
    const fs::path rel = fs::path(name).lexically_normal();
    // Normalising comes first so that a climb shows up at the front: "a/../../b" becomes "../b"
    // and is refused.
    if (rel.is_absolute() || rel.empty() || *rel.begin() == "..") return std::nullopt;
    const fs::path base = m_root / rel;
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) return base;
    for (const char* ext : {".csv", ".txt", ".xml", ".json", ".glb", ".gltf", ".png", ".jpg", ".bytes"}) {
        fs::path candidate = base;
        // Appended, not replaced: "table.v2" tries "table.v2.csv". The list order decides when
        // several exist.
        candidate += ext;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> resources::read_text(const std::string& name) const {
    const auto file = resolve(name);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string system_language_from_environment() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            std::string s = v;
            // "C.UTF-8" counts as "C"; other values are returned whole, so "zh_CN.UTF-8" keeps its
            // encoding suffix.
            if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) return "en";
            return s;
        }
    }
    return "en";
}

namespace {
std::filesystem::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? std::filesystem::path(h) : std::filesystem::temp_directory_path();
}

// The Pictures folder from ~/.config/user-dirs.dirs when the user set one.
std::optional<std::filesystem::path> xdg_user_dir(const std::string& key) {
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path file =
        (cfg && *cfg ? std::filesystem::path(cfg) : home() / ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // "$HOME/Pictures" is cut at 6 to drop the slash too, because joining an absolute path
        // would discard home(). A bare "$HOME" has 5 characters and is cut at 5, which leaves an
        // empty rest.
        if (value.rfind("$HOME", 0) == 0) return home() / value.substr(value.size() > 5 ? 6 : 5);
        if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
    }
    return std::nullopt;
}
}  // namespace

std::filesystem::path default_data_folder() {
    const char* d = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path base = d && *d ? std::filesystem::path(d) : home() / ".local" / "share";
    return base / "lumetta";
}

std::filesystem::path default_photos_folder() {
    return xdg_user_dir("XDG_PICTURES_DIR").value_or(home() / "Pictures") / "lumetta";
}

}  // namespace lumetta
