// The whole studio built from assets/ without a renderer, for the photo tests: a stand-in front end
// fills the engine's render services with a flat picture of the current resolution and notes what
// was on screen at each capture, and the script's UI actions drive the panels as a user would.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "app/studio_app.h"
#include "support/studio_fixture.h"

namespace lumetta {
class camera;
class label;
class sys;
class ui_photo;
}  // namespace lumetta

namespace lumetta::testing {

struct photo_studio_options {
    glm::ivec2 native{2400, 1080};
    std::string platform = "desktop";
    bool ads = false;
    // Runs after the scene is built, before its first frame.
    std::function<void(studio_app&)> before_start;
};

class photo_studio {
public:
    // What the screen held when a picture was taken.
    struct capture_record {
        glm::ivec2 resolution{0, 0};
        bool controls_shown = false;  // the photo panel's "root"
        bool dialog_shown = false;
        bool main_view_shown = false;
    };

    explicit photo_studio(photo_studio_options options = {});
    ~photo_studio();

    // One script UI line ("press", "tool/photo") and the frame after it; false with why on failure.
    ::testing::AssertionResult act(const std::string& command, const std::string& rest);
    ::testing::AssertionResult press(const std::string& path) { return act("press", path); }
    void frames(int n);

    // tool/photo, then plane/hd or plane/low, then root/photo and the notice's OK, and the frame
    // in which the shutter shoots.
    ::testing::AssertionResult take_photo(bool hd);

    sys& hub() const;
    ui_photo& panel() const;
    node& controls() const;  // the photo panel's "root"
    node& dialog() const;
    label& des() const;
    glm::ivec2 resolution() const;
    // Files in a folder, by name, sorted.
    static std::vector<std::string> files_in(const std::filesystem::path& folder);

    temp_folder folder;
    std::filesystem::path photos() const { return folder.path() / "photos"; }
    std::filesystem::path data() const { return folder.path() / "data"; }
    std::unique_ptr<studio_app> app;
    std::vector<capture_record> captures;  // pictures of the scene
    int screen_captures = 0;               // pictures of the screen as shown
    std::vector<camera*> rendered_cameras;
    bool fail_capture = false;  // the stand-in renderer reports a failure
    std::tm clock{};            // the time photos are named after
};

// The width and height a PNG file says it has; (0, 0) when it is not a readable PNG.
glm::ivec2 png_size(const std::filesystem::path& file);

}  // namespace lumetta::testing
