// The services of a running program that components reach through their world: screen, platform,
// folders, named resources, the persistent store, input state and quitting. Built by the program's
// front end (window or headless) from the command line; tests build their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

class camera;
class node;
class engine_log;
class persistent_store;

enum class platform_kind { desktop, android };

// Pixel sizes. The native size is the display's (the window's drawable at start); the current
// resolution is what the front end renders at and scales to the window.
class screen {
public:
    glm::ivec2 native_size() const { return m_native; }
    glm::ivec2 resolution() const { return m_resolution; }
    bool full_screen() const { return m_full_screen; }
    void set_native_size(glm::ivec2 size);  // also resets the resolution to it
    void set_resolution(int width, int height, bool full_screen);
    std::uint64_t revision() const { return m_revision; }

private:
    glm::ivec2 m_native{2400, 1080};
    glm::ivec2 m_resolution{2400, 1080};
    bool m_full_screen = true;
    std::uint64_t m_revision = 0;
};

struct folders {
    std::filesystem::path assets;        // what ships: language table, models, scene description
    std::filesystem::path data;          // store, logs, snapshots
    std::filesystem::path photos;        // photos and bare screenshot names
    std::filesystem::path android_root;  // prefix for Android paths when emulating the phone
};

// Named resources below the assets folder. A name is a relative path; the extension may be left
// out ("config/language" finds "config/language.csv"). Names that climb out of the folder are refused.
class resources {
public:
    explicit resources(std::filesystem::path root = {}) : m_root(std::move(root)) {}
    const std::filesystem::path& root() const { return m_root; }
    std::optional<std::filesystem::path> resolve(const std::string& name) const;
    std::optional<std::string> read_text(const std::string& name) const;

private:
    std::filesystem::path m_root;
};

// Keys held and touches down, as the front end last saw them.
struct input_state {
    std::set<char> keys_held;  // upper-case letters
    int touch_count = 0;
    // Counts the releases that left nothing held: each one ends a gesture.
    std::uint64_t gestures_ended = 0;
    bool key(char c) const { return keys_held.count(c) != 0; }
};

// What the front end offers of its drawing. It fills these in when it can render; a program
// without a renderer leaves the functions empty, and whoever needs a picture reports that.
struct render_services {
    // Renders the current frame at the current resolution and reads it back as RGBA8 rows
    // bottom-up: the screen as shown with the interface over it.
    using capture_fn = std::function<bool(std::vector<std::uint8_t>& rgba_bottom_up, glm::ivec2& size, std::string& error)>;
    capture_fn capture_screen;
    // Rows of a picture being read out of the renderer: `count` rows from row `first` (counted from
    // the top) into `out`, RGBA8, width * 4 bytes a row, the last of them first (GL's order).
    using rows_fn = std::function<bool(int first, int count, std::uint8_t* out)>;
    // What is done with a scene picture while it lasts: it is gone once this returns.
    using scene_taker = std::function<bool(glm::ivec2 size, const rows_fn& rows, std::string& error)>;
    // Renders the scene alone at the current resolution (a photo) and hands it to `take`, which
    // reads its rows a group at a time: a photo is never read back whole.
    std::function<bool(const scene_taker& take, std::string& error)> capture_scene;
    // Renders one camera into its render target now; the target's pixels are filled on success.
    std::function<bool(camera& cam, std::string& error)> render_camera_now;
    // Renders what is under `subject` alone through the camera into its render target now (no
    // shadows, no effects, nothing else in the scene): a small picture of one thing. Leaves the
    // next frame's drawing as it was.
    std::function<bool(camera& cam, const node& subject, std::string& error)> render_subject_now;
    // Goes through such a picture with next to nothing drawn and nothing kept, so that what the
    // first one costs once (its targets, the driver's first build of its programs) falls in a frame
    // of its own. Optional: without it the first picture pays.
    std::function<bool(camera& cam, const node& subject, std::string& error)> rehearse_subject_now;

    // The width of UTF-8 text in the interface's font, in the unit its size is given in (text
    // fields place their caret stops with it). Empty without an interface renderer: fields then
    // estimate.
    std::function<float(std::string_view utf8, float size)> text_width;

    // Frames drawn for the user to see, and the size of the last one. A front end that draws only
    // on demand (headless) leaves draws_every_frame false, and nobody should wait for a frame.
    bool draws_every_frame = false;
    std::uint64_t frames_drawn = 0;
    glm::ivec2 last_frame_size{0, 0};
    void frame_drawn(glm::ivec2 size) {
        ++frames_drawn;
        last_frame_size = size;
    }
};

// The system clipboard, for text fields' copy, cut and paste. A front end that has one (the
// window) fills both in; elsewhere they stay empty and those keys do nothing.
struct clipboard_service {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
};

class engine {
public:
    explicit engine(engine_log& log) : m_log(log) {}
    engine_log& log() const { return m_log; }

    class screen screen;
    platform_kind platform = platform_kind::desktop;
    std::string system_language = "en";  // a locale name such as "zh_CN", "zh_TW", "zh", "en_US"
    struct folders folders;
    class resources resources;
    persistent_store* store = nullptr;
    input_state input;
    render_services render;
    clipboard_service clipboard;

    void request_quit() { m_quit = true; }
    bool quit_requested() const { return m_quit; }

private:
    engine_log& m_log;
    bool m_quit = false;
};

// The system language from the environment as the desktop C library sees it: LC_ALL, then
// LC_MESSAGES, then LANG; "C"/"POSIX"/unset give "en".
std::string system_language_from_environment();
// XDG folders: $XDG_DATA_HOME (or ~/.local/share) and the user's Pictures folder, each + "lumetta".
std::filesystem::path default_data_folder();
std::filesystem::path default_photos_folder();

}  // namespace lumetta
