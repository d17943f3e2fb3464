// A test fixture holding the whole studio built from assets/, started headless with its store in a
// temporary folder, and driven through the script's UI actions with a frame after each, as a
// headless script drives it.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/script_read.h"
#include "app/script_ui_actions.h"
#include "app/studio_app.h"
#include "support/studio_fixture.h"

namespace lumetta::testing {

struct running_studio : ::testing::Test {
    temp_folder folder;
    std::unique_ptr<studio_app> app;
    // The screen the studio starts on; the studio works at 600 rows whatever it is.
    glm::ivec2 native{2400, 1080};
    std::string language = "en_US.UTF-8";  // the system language it starts in

    void SetUp() override {
        command_line cl;
        cl.headless = true;
        cl.data = folder.path() / "data";
        cl.photos = folder.path() / "photos";
        cl.language = language;
        cl.ads = false;
        app = std::make_unique<studio_app>(cl);
        app->log().set_echo_to_stderr(false);
        const bool started = app->init(native);
        std::string why;
        for (const auto& line : app->log().recent()) why += line + "\n";
        ASSERT_TRUE(started) << why;
        app->frame();
        app->frame();
    }

    // One script line: the action, then the frame that follows every line.
    void act(const std::string& command, const std::string& rest) {
        std::string error;
        bool handled = false;
        ASSERT_TRUE(run_ui_action(*app, command, rest, error, handled)) << command << " " << rest << ": " << error;
        ASSERT_TRUE(handled);
        app->frame();
    }
    void press(const std::string& path) { act("press", path); }
    // What `read PATH` prints for the control: its shown value or text.
    std::string read(const std::string& path) {
        std::string line, error;
        if (!read_control(*app, path, line, error)) ADD_FAILURE() << "read " << path << ": " << error;
        return line;
    }
    void slide(const std::string& path, float value) { act("slide", path + " " + std::to_string(value)); }
};

}  // namespace lumetta::testing
