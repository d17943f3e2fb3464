// Binding helpers and the change semantics of slider and toggle: binding never changes the scene and
// never runs a handler, old or new; only user changes reach handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "ui_test_fixture.h"

namespace lumetta {
namespace {

using testing::ui_fixture;

TEST(ui_binding, rebinding_a_slider_runs_no_handler_and_leaves_the_scene_value_unclamped) {
    ui_fixture f;
    slider& s = f.box(f.ui, "s", {200, 100}, {300, 44})->add_component<slider>();
    float scene_value = 5.0f;
    int old_calls = 0, new_calls = 0;
    // The handler writes into scene_value by reference, so a handler run by mistake would show
    // twice: in its counter and as an overwritten scene value.
    ASSERT_TRUE(bind_slider(&s, std::pair{0.0f, 10.0f}, scene_value, [&](float v) { ++old_calls; scene_value = v; }));
    // The new range does not hold the old value, and the new value lies outside it too: the old
    // handler must not hear the range change, and neither handler the value.
    scene_value = 42.0f;
    // Two silent steps happen here. The shown value 5 does not fit -1..1 and must move, and then
    // 42 arrives and is clamped to 1. Had the old listener still been attached during either step,
    // old_calls would rise and scene_value would lose its 42.
    ASSERT_TRUE(bind_slider(&s, std::pair{-1.0f, 1.0f}, scene_value, [&](float v) { ++new_calls; scene_value = v; }));
    EXPECT_EQ(old_calls, 0);
    EXPECT_EQ(new_calls, 0);
    EXPECT_EQ(scene_value, 42.0f);
    EXPECT_EQ(s.value(), 1.0f) << "the slider shows the value clamped into its range";
    // Exactly one listener proves that binding replaced the old handler instead of adding a second
    // beside it.
    EXPECT_EQ(s.listener_count(), 1u);

    // -0.5 lies inside the new range and differs from the shown 1, so it counts as a real change.
    // Only now does the handler write the scene value.
    s.set_value(-0.5f);  // a user change
    EXPECT_EQ(old_calls, 0);
    EXPECT_EQ(new_calls, 1);
    EXPECT_EQ(scene_value, -0.5f);
}

TEST(ui_binding, slider_without_range_keeps_its_range) {
    ui_fixture f;
    slider& s = f.box(f.ui, "s", {200, 100}, {300, 44})->add_component<slider>();
    s.set_range(0.0f, 2.0f);
    // With std::nullopt the range set before stays in force. 1.5 lies inside 0..2, so it is shown
    // unclamped.
    ASSERT_TRUE(bind_slider(&s, std::nullopt, 1.5f, [](float) {}));
    EXPECT_EQ(s.min_value(), 0.0f);
    EXPECT_EQ(s.max_value(), 2.0f);
    EXPECT_EQ(s.value(), 1.5f);
}

TEST(ui_binding, toggle_and_button_bindings_replace_what_was_bound_before) {
    ui_fixture f;
    toggle& t = f.box(f.ui, "t", {100, 100}, {80, 44})->add_component<toggle>();
    button& b = f.box(f.ui, "b", {300, 100}, {120, 50})->add_component<button>();
    std::vector<std::string> calls;
    // The results of these first two bindings are not asserted, because they only provide
    // something to be replaced. Each handler pushes its own text, so the list shows which one ran
    // and in what order.
    bind_toggle(&t, false, [&](bool) { calls.push_back("old toggle"); });
    bind_button(&b, [&] { calls.push_back("old button"); });
    ASSERT_TRUE(bind_toggle(&t, true, [&](bool on) { calls.push_back(on ? "new toggle on" : "new toggle off"); }));
    ASSERT_TRUE(bind_button(&b, [&] { calls.push_back("new button"); }));
    EXPECT_TRUE(calls.empty()) << "binding a toggle's state is silent";
    EXPECT_TRUE(t.is_on());

    // Boxes are placed by their centre, so these taps hit the middle of each control. The toggle
    // was bound as on, which is why the first tap reports "off".
    f.tap({100, 100});
    f.tap({300, 100});
    EXPECT_EQ(calls, (std::vector<std::string>{"new toggle off", "new button"}));
}

TEST(ui_binding, null_controls_are_refused) {
    // A null control makes the helper return false, so a caller can look up a control and bind it
    // in one step, then test the result.
    EXPECT_FALSE(bind_button(nullptr, [] {}));
    EXPECT_FALSE(bind_slider(nullptr, std::pair{0.0f, 1.0f}, 0.5f, [](float) {}));
    EXPECT_FALSE(bind_toggle(nullptr, true, [](bool) {}));
}

TEST(ui_binding, a_handler_may_rebind_its_own_control_while_it_runs) {
    ui_fixture f;
    button& b = f.box(f.ui, "b", {300, 100}, {120, 50})->add_component<button>();
    slider& s = f.box(f.ui, "s", {300, 300}, {300, 44})->add_component<slider>();
    int first = 0, second = 0;
    // The handler replaces itself while it is still running. The inner lambda refers to the test's
    // own locals, not to the outer closure, so it stays valid once the outer one is gone.
    bind_button(&b, [&] {
        ++first;
        bind_button(&b, [&] { ++second; });
    });
    // If the rebinding told its new handler about 0.25, second would go up inside this call. The
    // check after set_value(0.5f) expects it to stay at 1.
    bind_slider(&s, std::pair{0.0f, 1.0f}, 0.0f, [&](float) {
        bind_slider(&s, std::pair{0.0f, 1.0f}, 0.25f, [&](float) { ++second; });
    });
    b.click();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "the replacement is not run by the click that installed it";
    b.click();
    EXPECT_EQ(second, 1);
    s.set_value(0.5f);
    EXPECT_EQ(s.value(), 0.25f) << "the rebinding inside the handler set the value silently";
    EXPECT_EQ(second, 1);
}

// ---- slider and toggle semantics ----

struct slider_case {
    float min, max;
    bool whole;
    // start is stored silently before the listener is attached, and set is the one change being
    // judged.
    float start, set;
    // Serves both as the final value and, when notified is true, as the value the listener must
    // have been given: the clamped and rounded result, not the raw argument.
    float expect;
    bool notified;
};

TEST(ui_slider, set_value_clamps_and_notifies_only_on_change) {
    const slider_case cases[] = {
        {0, 10, false, 5, 7, 7, true},
        {0, 10, false, 5, 5, 5, false},       // same value: no news
        {0, 10, false, 10, 12, 10, false},    // clamped to where it already is
        {0, 10, false, 5, -3, 0, true},
        {0, 10, true, 5, 6.6f, 7, true},      // whole numbers round
        {0, 10, true, 7, 6.6f, 7, false},
        {-1, 1, false, 0, NAN, 0, false},     // not a number: ignored
        {0.5f, 2.5f, true, 1, 0.1f, 1, false},  // whole numbers stay inside the range
    };
    for (const auto& c : cases) {
        ui_fixture f;
        slider& s = f.box(f.ui, "s", {200, 100}, {300, 44})->add_component<slider>();
        // Rounding mode and range are set before start, so start is stored under the rules of the
        // case. The listener comes last and hears nothing of this setup.
        s.whole_numbers = c.whole;
        s.set_range(c.min, c.max);
        s.set_value_silently(c.start);
        std::vector<float> heard;
        s.add_listener([&](float v) { heard.push_back(v); });
        // In the last case 0.1 is below 0.5..2.5, and rounding it would give 0, which is outside
        // the range. The result must be 1, the smallest whole number inside, and since the slider
        // is already there nobody is told.
        s.set_value(c.set);
        SCOPED_TRACE(::testing::Message() << "range " << c.min << ".." << c.max << " from " << c.start << " set " << c.set);
        EXPECT_EQ(s.value(), c.expect);
        EXPECT_EQ(heard.size(), c.notified ? 1u : 0u);
        if (c.notified) {
            EXPECT_EQ(heard[0], c.expect);
        }
    }
}

TEST(ui_slider, set_value_silently_and_set_range_clamp_without_telling_anyone) {
    ui_fixture f;
    slider& s = f.box(f.ui, "s", {200, 100}, {300, 44})->add_component<slider>();
    int heard = 0;
    s.add_listener([&](float) { ++heard; });
    s.set_range(0.0f, 4.0f);
    s.set_value_silently(9.0f);
    EXPECT_EQ(s.value(), 4.0f);
    // Narrowing the range pulls the stored 4 down to 2, again without a call to the listener.
    s.set_range(0.0f, 2.0f);
    EXPECT_EQ(s.value(), 2.0f);
    EXPECT_EQ(heard, 0);
}

TEST(ui_slider, dragging_the_knob_follows_the_pointer_and_pressing_the_track_jumps) {
    ui_fixture f;
    node* n = f.box(f.ui, "s", {300, 100}, {400, 40});
    slider& s = n->add_component<slider>();
    s.set_range(0.0f, 100.0f);
    s.set_value_silently(50.0f);
    std::vector<float> heard;
    s.add_listener([&](float v) { heard.push_back(v); });

    // Grabbing the knob a little off its centre does not move it.
    const glm::vec2 knob = s.knob_screen_position();
    // The press lands 6 pixels right of the knob's centre. The slider has to remember that offset,
    // or the knob would jump under the pointer.
    f.events.pointer_down(knob + glm::vec2(6, 0));
    f.frame();
    EXPECT_TRUE(heard.empty());
    // The pointer carries the same 6 pixels along, so the knob's centre ends at 75. With 400
    // pixels for 100 units, a forgotten offset would be an error of at least 1.5, far above the
    // tolerance of 0.01.
    f.events.pointer_move(s.screen_position_of(75.0f) + glm::vec2(6, 0));
    f.events.pointer_up(s.screen_position_of(75.0f) + glm::vec2(6, 0));
    f.frame();
    EXPECT_NEAR(s.value(), 75.0f, 0.01f);
    ASSERT_FALSE(heard.empty());

    // A press on the track away from the knob puts the knob there.
    f.tap(s.screen_position_of(20.0f));
    EXPECT_NEAR(s.value(), 20.0f, 0.01f);
}

TEST(ui_toggle, its_slot_runs_on_user_flips_only) {
    ui_fixture f;
    toggle& t = f.box(f.ui, "t", {100, 100}, {80, 44})->add_component<toggle>();
    std::vector<bool> heard;
    t.on_changed = [&](bool on) { heard.push_back(on); };
    t.set_on_silently(true);
    // Both silent calls change the state, and the second leaves the toggle off, so the tap below
    // turns it on.
    t.set_on_silently(false);
    EXPECT_TRUE(heard.empty());
    f.tap({100, 100});
    EXPECT_EQ(heard, std::vector<bool>{true});
    // flip() called from code counts as a user change and reaches the slot just like a tap.
    t.flip();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // A toggle that is not interactable ignores the tap, so the count stays at the two earlier
    // flips.
    t.interactable = false;
    f.tap({100, 100});
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace lumetta
