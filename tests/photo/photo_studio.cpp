/*
 * Starts a headless studio inside a temporary folder and replaces its render services with
 * functions that record each capture and return flat pixels. Tests then drive it through act,
 * which runs one UI action and one frame, and read the results from the recorded captures, the
 * panel and the photos folder. The constructor installs the render functions before the first
 * frame, and the destructor removes them before the members they use are destroyed.
 */
#include "photo/photo_studio.h"

#include <algorithm>

#include <stb/stb_image.h>

#include "app/script_ui_actions.h"
#include "core/sys.h"
#include "core/ui_double_select.h"
#include "studio/ui_player.h"
#include "photo/ui_photo.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/ui/label.h"

namespace lumetta::testing {

photo_studio::photo_studio(photo_studio_options options) {
    // 5 March 2024, 09:15:07, which gives photos the name Girl_20240305091507.png.
    clock.tm_year = 2024 - 1900;
    clock.tm_mon = 2;
    clock.tm_mday = 5;
    clock.tm_hour = 9;
    clock.tm_min = 15;
    clock.tm_sec = 7;

    command_line cl;
    cl.headless = true;
    cl.data = data();
    cl.photos = photos();
    cl.android_root = folder.path() / "android";
    cl.language = "en_US.UTF-8";
    cl.platform = options.platform;
    cl.ads = options.ads;
    app = std::make_unique<studio_app>(cl);
    app->log().set_echo_to_stderr(false);
    const bool started = app->init(options.native);
    std::string why;
    for (const auto& line : app->log().recent()) why += line + "\n";
    EXPECT_TRUE(started) << why;
    // After a failed start the render functions and the panel's clock are not set; the joined log
    // lines tell why.
    if (!started) return;

    render_services& r = app->services().render;
    r.capture_scene = [this](const render_services::scene_taker& take, std::string& error) {
        capture_record c;
        c.resolution = resolution();
        c.controls_shown = controls().active_in_hierarchy();
        c.dialog_shown = dialog().active_in_hierarchy();
        c.main_view_shown = hub().m_ui_player && hub().m_ui_player->owner().active_in_hierarchy();
        // Recorded before the failure check, so a capture told to fail still counts in captures.
        captures.push_back(c);
        if (fail_capture) {
            error = "the stand-in renderer was told to fail";
            return false;
        }
        const glm::ivec2 size = c.resolution;
        // The first-row argument is ignored because all rows are alike. Each row takes width * 4
        // bytes: 1333 pixels need 5332.
        const render_services::rows_fn grey = [size](int, int count, std::uint8_t* out) {
            std::fill(out, out + static_cast<std::size_t>(count) * size.x * 4, std::uint8_t{128});
            return true;
        };
        return take(size, grey, error);
    };
    r.capture_screen = [this](std::vector<std::uint8_t>& rgba, glm::ivec2& size, std::string&) {
        ++screen_captures;
        size = resolution();
        rgba.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4, 90);
        return true;
    };
    r.render_camera_now = [this](camera& cam, std::string& error) {
        if (!cam.target) {
            error = "no target";
            return false;
        }
        rendered_cameras.push_back(&cam);
        cam.target->rgba.assign(static_cast<std::size_t>(cam.target->width) * cam.target->height * 4, 60);
        ++cam.target->rendered_frames;
        return true;
    };
    // Runs with the render functions already in place, so a test can still replace them or adjust
    // timings before the first frame.
    if (options.before_start) options.before_start(*app);
    app->frame();
    app->frame();
    // Reads the member at each call, so a test that changes clock.tm_sec between photos changes
    // the next name.
    panel().m_clock = [this] { return clock; };
}

photo_studio::~photo_studio() {
    // The render functions hold this, and captures and rendered_cameras are destroyed before app,
    // so they must be gone before app shuts down.
    if (app) app->services().render = {};
}

::testing::AssertionResult photo_studio::act(const std::string& command, const std::string& rest) {
    std::string error;
    bool handled = false;
    if (!run_ui_action(*app, command, rest, error, handled) || !handled)
        return ::testing::AssertionFailure() << command << " " << rest << ": " << error;
    app->frame();
    return ::testing::AssertionSuccess();
}

void photo_studio::frames(int n) {
    for (int i = 0; i < n; ++i) app->frame();
}

::testing::AssertionResult photo_studio::take_photo(bool hd) {
    // Stops at the first press that fails and returns its message, so later steps never run on the
    // wrong screen.
    for (const char* path : {"tool/photo", hd ? "plane/hd" : "plane/low", "root/photo", "plane/ok"})
        if (auto r = press(path); !r) return r;
    frames(1);
    return ::testing::AssertionSuccess();
}

sys& photo_studio::hub() const { return *app->hub(); }

ui_photo& photo_studio::panel() const {
    return *app->scene().root().get_in_children<ui_photo>(true);
}

node& photo_studio::controls() const { return *panel().m_root; }
node& photo_studio::dialog() const { return hub().m_double_select->owner(); }
label& photo_studio::des() const { return *panel().owner().find("root/des")->get<label>(); }
glm::ivec2 photo_studio::resolution() const { return app->services().screen.resolution(); }

std::vector<std::string> photo_studio::files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception. Iteration order is unspecified, hence the sort.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

glm::ivec2 png_size(const std::filesystem::path& file) {
    int w = 0, h = 0, channels = 0;
    // Reads the size from the file's header without decoding the pixels.
    if (!stbi_info(file.string().c_str(), &w, &h, &channels)) return {0, 0};
    return {w, h};
}

}  // namespace lumetta::testing
