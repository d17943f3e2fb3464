// The shell panels driven through the UI event system against a real store: consent, translated
// labels, the debug panel, the confirmation and name dialogs, and the slider readout.
#include <gtest/gtest.h>

#include <sstream>

#include "app/script_runner.h"
#include "app/studio_app.h"
#include "core/slider_label.h"
#include "core/ui_debug.h"
#include "core/ui_double_select.h"
#include "core/ui_input.h"
#include "core/ui_language.h"
#include "core/ui_main.h"
#include "studio/ui_player.h"
#include "core/ui_policy.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_root.h"
#include "support/studio_fixture.h"
#include "support/ui_driver.h"

namespace lumetta {
namespace {

using testing::ui_button;
using testing::ui_node;

struct shell : ::testing::Test {
    testing::studio_fixture fx;
    testing::ui_driver ui{*fx.w, fx.services};

    shell() { fx.ui_root->add_component<lumetta::ui_root>(); }

    // A full-screen panel with an ok/close pair on a card, as the dialogs are laid out.
    node* dialog(const char* name, bool active) {
        node* d = ui_node(*fx.w, fx.ui_root, name, {0.5f, 0.5f}, {0, 0}, {600, 400});
        d->set_active(active);
        node* plane = ui_node(*fx.w, d, "plane", {0.5f, 0.5f}, {0, 0}, {400, 300});
        ui_button(*fx.w, plane, "ok", {1, 0}, {-60, 40});
        ui_button(*fx.w, plane, "close", {0, 0}, {60, 40});
        ui_button(*fx.w, d, "close", {1, 1}, {-30, -30}, {40, 40});
        return d;
    }
    node* policy_panel() {
        node* d = dialog("policy", false);
        d->add_component<ui_policy>();
        d->set_active(true);  // as the UI root shows it at start-up
        ui.frames(1);
        return d;
    }
    node& at(node* panel, const char* path) { return *panel->find(path); }
};

// ---- consent ----

TEST_F(shell, consent_first_start_of_a_china_build_then_never_again) {
    fx.hub->m_channel = e_channel::channel_china;
    node* first = policy_panel();
    ASSERT_TRUE(first->active_self());
    ui.press(at(first, "plane/ok"));
    EXPECT_FALSE(first->active_self());
    EXPECT_EQ(fx.store->get_int(ui_policy::consent_key), 1);
    // Stored for good at once: another handle on the same file sees it.
    auto reopened = persistent_store::open(fx.store->file(), fx.log);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->has_key(ui_policy::consent_key));

    // The next start (a fresh panel deciding against the same store) does not ask again.
    node* next = policy_panel();
    EXPECT_FALSE(next->active_self());
    EXPECT_FALSE(fx.services.quit_requested());
}

TEST_F(shell, refusing_consent_quits_and_stores_nothing) {
    fx.hub->m_channel = e_channel::channel_china;
    fx.store->set_string("unsaved", "x");  // a write in flight must not be made durable by refusing
    node* panel = policy_panel();
    ui.press(at(panel, "plane/close"));
    EXPECT_TRUE(fx.services.quit_requested());
    EXPECT_TRUE(fx.log.contains("app quit"));
    EXPECT_FALSE(fx.store->has_key(ui_policy::consent_key));
    auto reopened = persistent_store::open(fx.store->file(), fx.log);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->has_key(ui_policy::consent_key));
    EXPECT_FALSE(reopened->has_key("unsaved"));
}

TEST_F(shell, a_google_build_never_shows_the_consent_panel) {
    fx.hub->m_channel = e_channel::channel_google;
    for (bool stored : {false, true}) {
        if (stored) {
            fx.store->set_int(ui_policy::consent_key, 1);
            fx.store->save();
        }
        node* panel = dialog("policy", false);
        panel->add_component<ui_policy>();
        panel->set_active(true);
        // Hidden before any frame is drawn, not one frame later.
        EXPECT_FALSE(panel->active_self()) << "policy stored: " << stored;
        ui.frames(1);
        EXPECT_FALSE(panel->active_self());
    }
    EXPECT_FALSE(fx.services.quit_requested());
}

// ---- translated labels ----

TEST_F(shell, a_translated_label_takes_its_text_once_when_shown) {
    fx.hub->load_language_table("id,cn,tw,en\n10100,相机,相機,Camera\n");
    fx.hub->m_Language_id = e_Language::tw;
    struct row {
        std::int32_t id;
        const char* text;
    };
    for (const row& r : {row{10100, "相機"}, row{10299, "null"}}) {
        node* n = ui_node(*fx.w, fx.ui_root, "caption", {0.5f, 0.5f}, {0, 0}, {100, 30});
        n->set_active(false);
        auto& text = n->add_component<label>();
        n->add_component<ui_language>().m_id = r.id;
        n->set_active(true);
        EXPECT_EQ(text.text, r.text);  // before the frame that draws it
        fx.hub->m_Language_id = e_Language::en;
        n->set_active(false);
        n->set_active(true);
        ui.frames(1);
        EXPECT_EQ(text.text, r.text);  // does not follow later changes
        fx.hub->m_Language_id = e_Language::tw;
    }
    // Without a label on its node it does nothing.
    node* bare = fx.w->create_node("bare", fx.ui_root);
    bare->add_component<ui_language>().m_id = 10100;
    ui.frames(1);
    EXPECT_EQ(bare->get<label>(), nullptr);
}

// ---- small panels ----

TEST_F(shell, ui_main_closes_and_the_debug_panel_returns_to_the_main_view) {
    node* panel = ui_node(*fx.w, fx.ui_root, "panel", {0.5f, 0.5f}, {0, 0}, {300, 300});
    ui_button(*fx.w, panel, "close", {1, 1}, {-30, -30}, {40, 40});
    panel->add_component<ui_main>();
    ui.frames(1);
    ui.press(at(panel, "close"));
    EXPECT_FALSE(panel->active_self());

    node* view = fx.w->create_node("main_view", fx.ui_root);
    fx.hub->m_ui_player = &view->add_component<ui_player>();
    node* debug = ui_node(*fx.w, fx.ui_root, "debug", {0.5f, 0.5f}, {0, 0}, {400, 400});
    ui_button(*fx.w, debug, "close", {1, 1}, {-30, -30}, {40, 40});
    node* list = ui_node(*fx.w, debug, "List", {0.5f, 0.5f}, {0, 0}, {300, 300});
    auto& lines = list->add_component<layout>();
    node* first = ui_node(*fx.w, list, "first", {0.5f, 0.5f}, {0, 0}, {100, 20});
    lines.set_enabled(false);  // no layout pass of its own: only the panel's start lays it out
    debug->add_component<ui_debug>().m_list = &lines;
    ui.frames(1);
    EXPECT_FLOAT_EQ(first->get<rect>()->screen_rect().max().y, ui_area_screen(*list).max().y - lines.padding[2]);
    view->set_active(false);
    ui.press(at(debug, "close"));
    EXPECT_FALSE(debug->active_self());
    EXPECT_TRUE(view->active_self());
}

// ---- confirmation dialog ----

TEST_F(shell, confirmation_ok_hides_the_dialog_before_its_action_runs) {
    node* d = dialog("double_select", true);
    auto& confirm = d->add_component<ui_double_select>();
    auto& question = at(d, "plane").add_component<label>();
    confirm.m_text = &question;
    ui.frames(1);

    std::vector<bool> shown_while_running;
    confirm.m_text->text = "Load this scene?";
    confirm.m_Action = [&] {
        shown_while_running.push_back(d->active_self());
        // A caller asking again from inside the action: the dialog stays up.
        d->set_active(true);
        confirm.m_Action = [&] { shown_while_running.push_back(d->active_self()); };
    };
    ui.press(at(d, "plane/ok"));
    ASSERT_EQ(shown_while_running, std::vector<bool>{false});
    EXPECT_TRUE(d->active_self());

    ui.press(at(d, "plane/ok"));
    EXPECT_EQ(shown_while_running, (std::vector<bool>{false, false}));
    EXPECT_FALSE(d->active_self());

    // Both ways out hide it without running anything.
    for (const char* path : {"plane/close", "close"}) {
        d->set_active(true);
        ui.frames(1);
        ui.press(at(d, path));
        EXPECT_FALSE(d->active_self()) << path;
    }
    EXPECT_EQ(shown_while_running.size(), 2u);
}

// ---- name dialog ----

TEST_F(shell, the_name_dialog_hands_the_typed_name_to_its_action_and_stays_open) {
    node* d = dialog("input", true);
    node* entry_node = ui_node(*fx.w, &at(d, "plane"), "entry", {0.5f, 1}, {0, -50}, {300, 50});
    entry_node->add_component<image>();
    auto& entry = entry_node->add_component<text_entry>();
    auto& typed = fx.w->create_node("text", entry_node)->add_component<label>();
    entry.text_label = &typed;
    auto& input = d->add_component<ui_input>();
    input.m_text = &typed;
    ui.frames(1);

    std::vector<std::string> names;
    input.m_action = [&] { names.push_back(input.m_text->text); };
    ui.press(*entry_node);  // focus
    ui.events.text_input("我的场景 1");
    ui.frames(1);
    ui.press(at(d, "plane/ok"));
    EXPECT_EQ(names, std::vector<std::string>{"我的场景 1"});
    EXPECT_TRUE(d->active_self());

    input.m_action = [&] { d->set_active(false); };  // a caller that accepts the name closes it
    ui.press(at(d, "plane/ok"));
    EXPECT_FALSE(d->active_self());
    d->set_active(true);
    ui.frames(1);
    ui.press(at(d, "plane/close"));
    EXPECT_FALSE(d->active_self());
    EXPECT_EQ(names.size(), 1u);
}

// ---- slider readout ----

TEST_F(shell, the_slider_readout_shows_its_precision_and_unit_and_follows_every_change) {
    node* row = ui_node(*fx.w, fx.ui_root, "row", {0.5f, 0.5f}, {0, 0}, {300, 40});
    row->set_active(false);
    auto& s = row->add_component<slider>();
    s.set_range(-100, 100);
    auto& readout = fx.w->create_node("value", row)->add_component<label>();
    auto& value = row->add_component<slider_label>();
    value.sliderValue = &readout;

    struct line {
        const char* front;
        float value;
        const char* text;
        const char* unit = "";
        int decimals = 2;
    };
    const line lines[] = {{"", 12.345f, "12.35"}, {"", 0.0f, "0.00"}, {"", -1.5f, "-1.50"}, {":", 0.5f, ":0.50"},
                          {"", 1.005f, "1.01"}, {"", 99.999f, "100.00"},
                          // Units and precisions as the panels use them; a value that rounds to zero has no sign.
                          {"", -29.6f, "-30°", "°", 0}, {"", -0.004f, "0.00 m", " m", 2}, {"", -0.4f, "0°", "°", 0},
                          {"f/", 5.6f, "f/5.6", "", 1}, {"", 99.5f, "100%", "%", 0}};
    bool first = true;
    for (const line& l : lines) {
        value.m_front = l.front;
        value.m_unit = l.unit;
        value.m_decimals = l.decimals;
        s.set_value_silently(l.value);  // as a panel's binding sets it
        if (first) {
            row->set_active(true);  // shows it when it starts
            first = false;
        } else {
            ui.frames(1);
        }
        EXPECT_EQ(readout.text, l.text) << l.value;
    }
    // A user's drag to the track's left end.
    value.m_front = value.m_unit = "";
    value.m_decimals = 2;
    ui.tap(s.screen_position_of(-100.0f));
    EXPECT_EQ(readout.text, "-100.00");
}

// ---- the whole studio, driven by scripts ----

// One start of the studio on a data folder, running a script; what `dump` printed comes back.
struct studio_run {
    int exit = -1;
    bool quit = false;
    std::string out;
};
studio_run run_studio(const std::filesystem::path& data, const char* channel, const std::string& script,
                      const std::function<void(studio_app&)>& before = {},
                      const std::function<void(studio_app&)>& after = {}) {
    command_line cl;
    cl.data = data;
    cl.photos = data / "photos";
    if (channel) cl.channel = channel;
    studio_app app(cl);
    app.log().set_echo_to_stderr(false);
    studio_run r;
    if (!app.init({2400, 1080})) {
        ADD_FAILURE() << "the studio did not start";
        return r;
    }
    app.frame();
    if (before) before(app);
    std::ostringstream out;
    script_runner runner(app, out);
    r.exit = runner.run_text(script);
    r.quit = app.services().quit_requested();
    r.out = out.str();
    if (after) after(app);  // while the studio still exists
    return r;
}

TEST(studio_shell, consent_over_several_starts_of_a_china_build) {
    testing::temp_folder data;
    // Refused: the run ends at once and nothing is stored.
    studio_run refused = run_studio(data.path(), "china", "press plane/close\ndump policy\n");
    EXPECT_EQ(refused.exit, 0);
    EXPECT_TRUE(refused.quit);
    EXPECT_EQ(refused.out.find('1'), std::string::npos);
    // Asked again, accepted.
    studio_run accepted = run_studio(data.path(), "china", "dump policy\npress plane/ok\ndump policy\n");
    EXPECT_EQ(accepted.exit, 0);
    EXPECT_EQ(accepted.out, "\n1\n");
    // Never asked again: the panel is hidden, so pressing it is a line that cannot be performed.
    EXPECT_EQ(run_studio(data.path(), "china", "press plane/ok\n").exit, 2);
    // The default channel, overridden by the command line.
    testing::temp_folder other;
    EXPECT_EQ(run_studio(other.path(), "google", "press plane/ok\n").exit, 2);
}

TEST(studio_shell, the_tool_bar_and_a_tapped_light_in_the_studio_layout) {
    testing::temp_folder data;
    light* added = nullptr;
    bool picked_the_added_light = false;
    bool editor_shown = false;
    const std::string script =
        "press tool/cam\npress close\npress tool/debug\npress close\ndump temp_101\n"
        "tap 666 300\n";  // the screen's centre at 1333 x 600, where the new light hangs
    studio_run r = run_studio(
        data.path(), nullptr, script, [&](studio_app& app) { added = app.hub()->add_light(0); },
        [&](studio_app& app) {
            ui_player* view = app.hub()->m_ui_player;
            ASSERT_NE(view, nullptr);
            picked_the_added_light = view->m_picked_light == added;
            editor_shown = view->m_light_node && view->m_light_node->active_self();
        });
    EXPECT_EQ(r.exit, 0);
    EXPECT_NE(r.out.find("ver|102|"), std::string::npos);
    EXPECT_TRUE(picked_the_added_light);
    EXPECT_TRUE(editor_shown);
}

}  // namespace
}  // namespace lumetta
