// The script lines that act as a user would (press, toggle, slide, tap, drag, key, type) against a
// studio whose scene holds only a small UI, through the same event dispatch as real input.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/script_runner.h"
#include "app/studio_app.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/toggle.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

// Panels at 1067 x 600: a main panel with a tool button, a slider whose row name holds a space, a
// switch and a name field; a dialog, hidden at first, that covers the tool button when shown;
// and a full-screen surface under them that counts drags.
constexpr const char* scene_json = R"({"nodes": [
 {"name": "ui", "components": [{"type": "ui_root"}], "children": [
  {"name": "look", "components": [{"type": "rect", "fill": true}]},
  {"name": "main", "components": [{"type": "rect", "anchor": [0, 0], "pos": [200, 300], "size": [400, 600]}],
   "children": [
    {"name": "tool", "components": [{"type": "rect", "fill": true}], "children": [
      {"name": "light", "components": [{"type": "rect", "anchor": [0, 0], "pos": [100, 550], "size": [120, 60]},
                                       {"type": "image", "corner_radius": 12}, {"type": "button"}]}]},
    {"name": "blur size", "components": [{"type": "rect", "anchor": [0, 0], "pos": [200, 450], "size": [360, 60]}],
     "children": [{"name": "value", "components": [{"type": "rect", "fill": true},
                   {"type": "slider", "min": 0, "max": 2, "value": 0.5}]}]},
    {"name": "on", "components": [{"type": "rect", "anchor": [0, 0], "pos": [200, 350], "size": [360, 60]}],
     "children": [{"name": "Toggle", "components": [{"type": "rect", "anchor": [1, 0.5], "pos": [-50, 0], "size": [80, 44]},
                   {"type": "toggle"}]}]},
    {"name": "name", "components": [{"type": "rect", "anchor": [0, 0], "pos": [200, 250], "size": [300, 56]},
                                    {"type": "text_entry", "text_label": "@ui/main/name/text"}],
     "children": [{"name": "text", "components": [{"type": "rect", "fill": true}, {"type": "label"}]}]}]},
  {"name": "dialog", "active": false,
   "components": [{"type": "rect", "anchor": [0, 0], "pos": [150, 500], "size": [300, 200]},
                  {"type": "image"}, {"type": "panel_order", "dialog": true}],
   "children": [{"name": "plane", "components": [{"type": "rect", "fill": true}], "children": [
      {"name": "ok", "components": [{"type": "rect", "anchor": [0.5, 0], "pos": [0, 40], "size": [120, 50]},
                                    {"type": "button"}]}]}]}]}
]})";

// Tallies the pointer callbacks that the event dispatch delivers to its node. Only a drag writes
// last, so a test that reads it checks where the final move went and not where the release came.
struct drag_counter : component_base<drag_counter>, pointer_handler {
    int presses = 0, drags = 0, releases = 0, clicks = 0;
    glm::vec2 last{0.0f};
    void on_press(const pointer_event&) override { ++presses; }
    void on_drag(const pointer_event& e) override {
        ++drags;
        last = e.position;
    }
    void on_release(const pointer_event&) override { ++releases; }
    void on_click(const pointer_event&) override { ++clicks; }
};

// Polls the held keys once per update through the scene's services, as a component that moves
// something would. A frame counts only when both letters are down together, so keys pressed one
// after the other would leave the count at zero.
struct key_watcher : component_base<key_watcher> {
    int frames_with_w_and_d = 0;
    void update() override {
        const input_state& in = scene().services()->input;
        if (in.key('W') && in.key('D')) ++frames_with_w_and_d;
    }
};

class ui_script_actions : public ::testing::Test {
protected:
    // The folder has to exist before the stream opens, since ofstream creates none and would fail
    // silently. The stream is a temporary, closed at the end of its statement, so the scene is
    // fully on disk before init() starts the studio. A failed ASSERT here keeps the test body from
    // running with a null ui.
    void SetUp() override {
        std::filesystem::create_directories(assets.path() / "scene");
        std::ofstream(assets.path() / "scene" / "studio.json") << scene_json;
        command_line cl;
        cl.assets = assets.path();
        cl.data = data.path();
        cl.photos = data.path() / "photos";
        app = std::make_unique<studio_app>(cl);
        app->log().set_echo_to_stderr(false);
        ASSERT_TRUE(app->init({1067, 600}));
        app->frame();
        ui = app->scene().root().find("studio/ui");
        ASSERT_TRUE(ui);
    }
    // Returns 0 when the whole script ran and 2 when a line was refused. The runner is new for
    // each call but the app is not: a shown dialog, the focus and slider values carry over to the
    // next script of the same test.
    int run(const std::string& script) {
        script_runner runner(*app, out);
        return runner.run_text(script);
    }
    // Searches the app's log, which no test here clears between scripts, so look for text that
    // only the line under test can have produced.
    bool logged(const std::string& text) const { return app->log().contains(text); }

    // The folders are declared before app because members are destroyed in reverse order: the
    // studio goes first, while its asset and data folders still exist. The ui pointer belongs to
    // the app's scene and is not to be used after it.
    testing::temp_folder assets, data;
    std::unique_ptr<studio_app> app;
    std::ostringstream out;
    node* ui = nullptr;
};

// The main panel spans x 0 to 400 and y 0 to 600, so the button's centre lies at (100, 550) on the
// screen too. The short path, the path from the panel and the raw tap therefore all reach the same
// button, one click each.
TEST_F(ui_script_actions, press_and_tap_click_through_the_dispatch_and_a_cover_is_named) {
    button* b = ui->find("main/tool/light")->get<button>();
    int clicks = 0;
    b->add_listener([&] { ++clicks; });
    EXPECT_EQ(run("press tool/light\npress main/tool/light\ntap 100 550\n"), 0);
    EXPECT_EQ(clicks, 3);

    // Centred at (150, 500) with size 300 x 200, the dialog spans x 0 to 300 and y 400 to 600,
    // which takes in the button's centre.
    ui->find("dialog")->set_active(true);
    EXPECT_EQ(run("press tool/light\n"), 2);
    EXPECT_TRUE(logged("script line 1: 'tool/light' is covered at (100, 550) by 'studio/ui/dialog'")) << app->log().recent().back();
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(run("press plane/ok\ntap 100 550\n"), 0) << "the dialog takes the press; a raw tap is never refused";
    EXPECT_EQ(clicks, 3);
}

TEST_F(ui_script_actions, unknown_and_hidden_paths_stop_the_run_with_their_line) {
    EXPECT_EQ(run("frames 1\npress tool/nothing\npress tool/light\n"), 2);
    EXPECT_TRUE(logged("script line 2: no control 'tool/nothing'"));
    EXPECT_EQ(run("press plane/ok\n"), 2);
    EXPECT_TRUE(logged("'plane/ok' is hidden"));
    EXPECT_EQ(run("toggle tool/light\n"), 2);
    EXPECT_TRUE(logged("is not a toggle switch"));
    // A path may hold a space, so counting words does not reveal the missing value: two words
    // follow the command here, but the last is no number.
    EXPECT_EQ(run("slide blur size/value\n"), 2);
    EXPECT_TRUE(logged("slide wants a control path and a value"));
    EXPECT_EQ(run("tap 10\n"), 2);
    EXPECT_EQ(run("drag 1 2 3 x\n"), 2);
    EXPECT_EQ(run("key W\n"), 2);
    EXPECT_EQ(run("key W1 0.5\n"), 2);
}

// Beyond plain overshoots, the list holds values that slip through careless checks: nan compares
// false with both ends, 2147483648 is one past the largest 32-bit int, and 1e39 is too large for a
// float.
TEST_F(ui_script_actions, numbers_out_of_their_stated_range_fail_the_line_before_any_frame_passes) {
    // The screen is 1067 x 600; a key is held up to 60 s; frames come up to 100000 a line.
    for (const char* line : {"key W 1e9", "key W 3e7", "key W 60.5", "key W nan", "key W inf", "key W -1",
                             "frames 100001", "frames 2147483648", "frames -1", "tap 1068 10", "tap -1 10",
                             "tap 10 600.5", "tap nan 10", "tap 1e39 10", "drag 0 0 0 1e9", "drag 0 0 inf 0"}) {
        const std::uint64_t frames_before = app->scene().frame_count();
        EXPECT_EQ(run(std::string(line) + "\n"), 2) << line;
        EXPECT_EQ(app->scene().frame_count(), frames_before) << line;
        EXPECT_TRUE(logged(std::string("script line 1: ")) && logged(line)) << line;
    }
    EXPECT_TRUE(logged("key wants letters and seconds from 0 to 60"));
    EXPECT_TRUE(logged("X from 0 to 1067 and Y from 0 to 600"));
    // The ends of each range are in it.
    EXPECT_EQ(run("tap 1067 600\ntap 0 0\ndrag 0 0 1067 600\nkey W 0\nframes 0\n"), 0);
}

// The value must equal 1.37f exactly, which a knob position worked out from the pointer need not
// give. The listener has to hear at least two values, so setting the value in one go would fail.
TEST_F(ui_script_actions, slide_drags_the_knob_and_lands_exactly_on_the_value) {
    slider* s = ui->find("main/blur size/value")->get<slider>();
    std::vector<float> heard;
    s->add_listener([&](float v) { heard.push_back(v); });
    EXPECT_EQ(run("slide blur size/value 1.37\n"), 0);
    EXPECT_EQ(s->value(), 1.37f);
    ASSERT_GE(heard.size(), 2u) << "the drag moved it on the way";
    EXPECT_EQ(heard.back(), 1.37f);
    EXPECT_FALSE(s->dragging()) << "released";
    // Unlike an out-of-range tap or key, a value past the slider's maximum of 2 is no error: the
    // line succeeds and the slider stays at 2.
    EXPECT_EQ(run("slide blur size/value 9\n"), 0);
    EXPECT_EQ(s->value(), 2.0f) << "a drag past the end stops at the end";
}

// The first line names the switch itself, the second only the row above it, and both must find the
// same toggle. It starts off, so the two flips are heard as true, then false.
TEST_F(ui_script_actions, toggle_flips_the_switch_below_a_row_as_a_tap_does) {
    toggle* t = ui->find("main/on/Toggle")->get<toggle>();
    std::vector<bool> heard;
    t->on_changed = [&](bool on) { heard.push_back(on); };
    EXPECT_EQ(run("toggle on/Toggle\ntoggle on\n"), 0);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(ui_script_actions, drag_moves_in_ten_steps_and_key_holds_letters_while_frames_pass) {
    // The path from (700, 100) to (900, 300) stays right of the main panel, which ends at x 400,
    // so the surface underneath gets the pointer. Ten steps move it (20, 20) each.
    auto& surface = ui->find("look")->add_component<drag_counter>();
    EXPECT_EQ(run("drag 700 100 900 300\n"), 0);
    EXPECT_EQ(surface.presses, 1);
    EXPECT_EQ(surface.drags, 10) << "every step lies past the click slop";
    EXPECT_EQ(surface.releases, 1);
    EXPECT_EQ(surface.clicks, 0);
    EXPECT_EQ(surface.last, glm::vec2(900, 300));

    auto& keys = ui->add_component<key_watcher>();
    // Half a second at 60 frames a second makes 30 frames. The script's lower-case letters must
    // reach the input state as 'W' and 'D'.
    EXPECT_EQ(run("key wd 0.5\n"), 0);
    EXPECT_EQ(keys.frames_with_w_and_d, 30);
    // Keys left in the set would still count as held for whatever runs next.
    EXPECT_TRUE(app->services().input.keys_held.empty());
}

TEST_F(ui_script_actions, type_goes_into_the_focused_entry_only) {
    EXPECT_EQ(run("type hello\n"), 2);
    EXPECT_TRUE(logged("no text entry has the focus"));
    // Pressing the entry gives it the focus that the first script lacked. The text goes through
    // whole, with its multi-byte UTF-8 characters and inner spaces, and shows in the child label
    // named by text_label.
    EXPECT_EQ(run("press name\ntype \xE6\x88\x91\xE7\x9A\x84 scene 1\n"), 0);
    EXPECT_EQ(ui->find("main/name/text")->get<label>()->text, "\xE6\x88\x91\xE7\x9A\x84 scene 1");
}

}  // namespace
}  // namespace lumetta
