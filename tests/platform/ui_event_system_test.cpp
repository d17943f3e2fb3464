// Input dispatch: which node a press reaches, click versus drag, drags handed to a scroll view,
// keys, text entry focus, and the cover report scripts use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_entry.h"
#include "ui_test_fixture.h"

namespace lumetta {
namespace {

using testing::ui_fixture;

// Writes every pointer call it gets into a shared journal, as "name:call".
struct recorder : component_base<recorder>, pointer_handler {
    // Borrowed, not owned. note() dereferences it without a check, so it has to be set before the
    // first pointer call; record() does that right after adding the component.
    std::vector<std::string>* journal = nullptr;
    // The answer given by takes_drag(), kept as a field so that a test can make a node decline
    // drags.
    bool drags = true;
    void note(const char* what) { journal->push_back(owner().name() + ":" + what); }
    void on_press(const pointer_event&) override { note("press"); }
    void on_drag(const pointer_event&) override { note("drag"); }
    void on_release(const pointer_event&) override { note("release"); }
    void on_click(const pointer_event&) override { note("click"); }
    bool takes_drag() const override { return drags; }
};

struct ui_events : ::testing::Test {
    // Every test gets its own fixture and its own empty journal, so no order or focus carries over
    // from one test to the next.
    ui_fixture f;
    std::vector<std::string> journal;
    recorder& record(node* n, bool drags = true) {
        auto& r = n->add_component<recorder>();
        r.journal = &journal;
        r.drags = drags;
        return r;
    }
    // Turns a null target into an empty string, so expectations can compare names. An empty result
    // means that no node takes the press; it does not mean that nothing was hit.
    std::string target_name(glm::vec2 p) {
        node* n = f.events.press_target(p);
        return n ? n->name() : "";
    }
};

TEST_F(ui_events, later_siblings_and_children_are_on_top) {
    node* p = f.panel("p");
    node* a = f.box(p, "a", {100, 100}, {100, 100});
    node* b = f.box(p, "b", {150, 100}, {100, 100});  // overlaps a's right half
    node* child = f.box(a, "child", {20, 50}, {30, 30});  // inside a's left part, units from a's corner
    record(a);
    record(b);
    record(child);
    f.frame();
    // Horizontally a covers 50 to 150 and b covers 100 to 200. So 95 belongs to a alone, while 120
    // lies in both and the sibling order decides.
    EXPECT_EQ(target_name({95, 100}), "a");
    EXPECT_EQ(target_name({120, 100}), "b") << "the later sibling covers the earlier";
    EXPECT_EQ(target_name({70, 100}), "child") << "a child lies above its parent";
    // No frame runs between hiding b and asking again, so the query has to look at the current
    // active state and not at a result kept from the last frame.
    b->set_active(false);
    EXPECT_EQ(target_name({120, 100}), "a") << "hidden nodes take no input";
    EXPECT_EQ(target_name({400, 400}), "") << "the panel's background swallows the press";
    // hit_test returns the topmost node at the point, here the panel itself, while press_target
    // gives null because nothing there handles a press. Together they tell a swallowed press from
    // one that met nothing.
    EXPECT_EQ(f.events.hit_test({400, 400}), p);
}

TEST_F(ui_events, the_most_recently_shown_panel_is_on_top_and_dialogs_above_all_panels) {
    node* first = f.panel("first");
    node* second = f.panel("second");
    node* dialog = f.panel("dialog");
    dialog->add_component<panel_order>().layer = panel_order::dialog_layer;
    // All three buttons share one place and size, so only the order of their panels can decide
    // which one is reached.
    for (node* n : {first, second, dialog}) record(f.box(n, n->name() + "_button", {200, 200}, {100, 60}));
    dialog->set_active(false);
    f.frame();
    EXPECT_EQ(target_name({200, 200}), "second_button");
    // Hiding and showing again is what raises a panel. first was created before second and lay
    // below it until now.
    first->set_active(false);
    first->set_active(true);
    EXPECT_EQ(target_name({200, 200}), "first_button") << "shown again, so on top";
    dialog->set_active(true);
    // first is now shown later than the dialog, so recency alone would put it on top; the layer
    // has to be compared before the time of showing.
    first->set_active(false);
    first->set_active(true);
    EXPECT_EQ(target_name({200, 200}), "dialog_button") << "a dialog stays above panels shown after it";
    const auto order = f.events.panels_bottom_first();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], second);
    EXPECT_EQ(order[1], first);
    EXPECT_EQ(order[2], dialog);
}

TEST_F(ui_events, a_press_and_release_without_moving_away_is_a_click) {
    node* a = f.box(f.ui, "a", {200, 200}, {120, 60});
    node* b = f.box(f.ui, "b", {400, 200}, {120, 60});
    record(a);
    record(b);
    f.events.pointer_down({200, 200});
    // The pointer moves 4 across and 3 up, a distance of 5 pixels, which still counts as staying
    // in place and sends no drag call.
    f.events.pointer_move({204, 203});  // within the slop
    f.events.pointer_up({204, 203});
    f.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"a:press", "a:release", "a:click"}));

    journal.clear();
    // 60 pixels is well past the slop, so the gesture turns into a drag and loses its click. How
    // many drag calls arrive depends on the steps in between, so the test only asks for more than
    // none.
    f.drag({200, 200}, {260, 200});
    EXPECT_EQ(journal.front(), "a:press");
    EXPECT_EQ(journal.back(), "a:release");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:click"), 0);
    EXPECT_GT(std::count(journal.begin(), journal.end(), "a:drag"), 0);

    journal.clear();
    f.events.pointer_down({200, 200});
    // The position of the release itself has to be checked, since no move event gave the distance
    // away. The release still goes to a, where the press began, and b hears nothing.
    f.events.pointer_up({400, 200});  // released over another control without a move event
    f.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"a:press", "a:release"}));
}

TEST_F(ui_events, a_gesture_ends_when_the_last_finger_or_key_lets_go) {
    record(f.box(f.ui, "a", {200, 200}, {120, 60}));
    // A reference to the live counter, so each check below sees the present number; start is a
    // copy taken once.
    const std::uint64_t& ended = f.services.input.gestures_ended;
    const std::uint64_t start = ended;
    f.drag({200, 200}, {260, 200});
    EXPECT_EQ(ended, start + 1);  // a whole drag is one gesture
    // Overlapping keys form one gesture. Letting go of W ends nothing while D is down.
    f.events.key_down('W');
    f.events.key_down('D');
    f.events.key_up('W');
    f.frame();
    EXPECT_EQ(ended, start + 1);  // D still held
    // The finger goes down before D is released, so something is held without a gap. The key hands
    // the gesture over to the finger, and the count must wait for both.
    f.events.pointer_down({200, 200});
    f.events.key_up('D');
    f.frame();
    EXPECT_EQ(ended, start + 1);  // the finger still down
    f.events.pointer_up({200, 200});
    f.frame();
    EXPECT_EQ(ended, start + 2);
    // The finger and both keys are already up at this point, yet reset() still adds one to the
    // count.
    f.events.reset();  // focus lost: whatever was held is let go
    EXPECT_EQ(ended, start + 3);
}

TEST_F(ui_events, a_drag_starting_on_a_button_in_a_list_scrolls_the_list_and_clicks_nothing) {
    node* view = f.box(f.ui, "view", {200, 300}, {200, 200});
    auto& scroll = view->add_component<scroll_view>();
    node* content = view->create_child("content");
    auto& r = content->add_component<rect>();
    // With the pivot at the top centre, the content keeps its upper edge in place and grows
    // downward as rows are added.
    r.pivot = {0.5f, 1.0f};
    auto& l = content->add_component<layout>();
    // The content takes the height of its rows: 10 rows of 50 make 500, and minus the view's 200
    // that leaves 300 to scroll.
    l.fit_content = true;
    l.padding = glm::vec4(0.0f);
    l.spacing = 0.0f;
    int clicks = 0;
    for (int i = 0; i < 10; ++i) {
        node* row = f.box(content, "row" + std::to_string(i), {0, 0}, {200, 50});
        row->add_component<button>().add_listener([&] { ++clicks; });
    }
    f.frame();
    EXPECT_FLOAT_EQ(scroll.max_scroll_units(), 300.0f);
    // The view spans y 200 to 400, so row0 lies at 350 to 400 with its centre at 375. The point at
    // y 150 is below the view, where further rows continue but are cut off.
    EXPECT_EQ(target_name({200, 375}), "row0");
    EXPECT_EQ(target_name({200, 150}), "") << "rows scrolled out of the view can't be pressed";

    f.drag({200, 250}, {200, 350});  // finger moves up by 100: the list follows
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(scroll.scroll_units, 100.0f, 0.5f);
    // After scrolling by 100, two rows of 50 have left through the top, so row2 now sits where
    // row0 was.
    EXPECT_EQ(target_name({200, 375}), "row2");
    f.tap({200, 375});
    EXPECT_EQ(clicks, 1);

    // The finger travels 650 upward, which would carry the list from 100 to 750 if nothing limited
    // it.
    f.drag({200, 250}, {200, 900});
    EXPECT_FLOAT_EQ(scroll.scroll_units, 300.0f) << "clamped at the end of the list";

    // A wheel notch up over a row moves the list back toward its top; elsewhere it does nothing.
    f.events.wheel({200, 300}, 1.0f);
    f.events.wheel({600, 300}, 1.0f);
    f.frame();
    // One notch is worth 60 units, so 300 becomes 240. Had the notch outside the view counted too,
    // the result would be 180.
    EXPECT_FLOAT_EQ(scroll.scroll_units, 240.0f);
}

// A list of slider rows as the panels have them: which way the finger moves first decides whether
// the list scrolls or the slider moves; a slider outside a list takes every drag.
TEST_F(ui_events, a_drag_on_a_slider_in_a_list_scrolls_when_mostly_vertical_and_slides_when_mostly_sideways) {
    node* view = f.box(f.ui, "view", {200, 300}, {200, 200});
    auto& scroll = view->add_component<scroll_view>();
    node* content = view->create_child("content");
    content->add_component<rect>().pivot = {0.5f, 1.0f};
    auto& l = content->add_component<layout>();
    l.fit_content = true;
    l.padding = glm::vec4(0.0f);
    l.spacing = 0.0f;
    std::vector<slider*> rows;
    for (int i = 0; i < 8; ++i) {
        auto& s = f.box(content, "row" + std::to_string(i), {0, 0}, {200, 50})->add_component<slider>();
        s.set_range(0, 100);
        s.set_value(50);
        rows.push_back(&s);
    }
    node* loose = f.box(f.ui, "loose", {600, 300}, {200, 50});
    auto& alone = loose->add_component<slider>();
    alone.set_range(0, 100);
    f.frame();
    slider& first = *rows[0];
    // Taken once while the list is at its top. It stays valid because every case scrolls back to
    // the top before it drags.
    const glm::vec2 track = first.screen_position_of(20);  // on the track, away from the knob

    struct row {
        const char* what;
        glm::vec2 motion;
        // The two flags are opposites in every case: a drag belongs either to the list or to the
        // slider, never to both.
        bool scrolls, moves;
    };
    const row cases[] = {
        {"straight up", {0, 60}, true, false},
        {"up and a little sideways", {25, 60}, true, false},
        {"sideways and a little up", {60, 25}, false, true},
        {"straight sideways", {-60, 0}, false, true},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.what);
        scroll.scroll_to_top();
        first.set_value_silently(50);
        // The frame lets the list settle at its top again, so that the stored track point lies on
        // the first row when the drag starts.
        f.frame();
        f.drag(track, track + c.motion);
        EXPECT_EQ(scroll.scroll_units > 1.0f, c.scrolls) << scroll.scroll_units;
        // The press lands at 20 while the value is 50. If the press alone moved the knob, the
        // vertical cases would fail, so a slider in a list must wait until the direction is known.
        // The exact comparison is right because an untouched value is still precisely 50.
        EXPECT_EQ(first.value() != 50.0f, c.moves) << first.value();
    }

    // A tap on the track still moves the knob there; outside a list the press alone does.
    scroll.scroll_to_top();
    f.frame();
    f.tap(track);
    EXPECT_NEAR(first.value(), 20.0f, 1.0f);
    // Only a press is sent before the check. With no list competing for the drag, this slider
    // moves its knob at once.
    f.events.pointer_down(alone.screen_position_of(80));
    f.frame();
    EXPECT_NEAR(alone.value(), 80.0f, 1.0f);
    f.events.pointer_move(alone.screen_position_of(80) + glm::vec2(0, 60));
    f.frame();
    f.events.pointer_up(alone.screen_position_of(80) + glm::vec2(0, 60));
    f.frame();
    EXPECT_NEAR(alone.value(), 80.0f, 1.0f) << "a vertical drag on a lone slider keeps its value";
}

TEST_F(ui_events, a_second_finger_reaches_its_target_with_the_touch_count_but_the_gesture_stays) {
    struct counter : component_base<counter>, pointer_handler {
        std::vector<int> touches;
        void on_press(const pointer_event& e) override { touches.push_back(e.touch_count); }
    };
    node* surface = f.box(f.ui, "surface", {400, 300}, {800, 600});
    auto& c = surface->add_component<counter>();
    // The second argument is the number of fingers down, and the handler receives it as
    // touch_count.
    f.events.pointer_down({100, 100}, 1);
    f.events.pointer_down({300, 100}, 2);
    // A single release without a count ends everything, although two presses came in: nothing is
    // held any more and the count returns to 0.
    f.events.pointer_up({100, 100});
    f.frame();
    EXPECT_EQ(c.touches, (std::vector<int>{1, 2}));
    EXPECT_FALSE(f.events.pointer_held());
    EXPECT_EQ(f.services.input.touch_count, 0);
}

TEST_F(ui_events, keys_are_held_in_upper_case_except_while_typing_into_an_entry) {
    // The key goes down as 'w' and is released as 'W'. Both must be folded to the same key, or the
    // key would stay held.
    f.events.key_down('w');
    f.events.key_down('D');
    f.frame();
    EXPECT_TRUE(f.services.input.key('W'));
    EXPECT_TRUE(f.services.input.key('D'));
    f.events.key_up('W');
    f.frame();
    EXPECT_FALSE(f.services.input.key('W'));

    node* e = f.box(f.ui, "entry", {300, 300}, {300, 60});
    auto& entry = e->add_component<text_entry>();
    f.tap({300, 300});
    ASSERT_EQ(f.events.focused_entry(), &entry);
    // A typed letter arrives twice, once as a key and once as text. While the entry has the focus
    // only the text may count.
    f.events.key_down('a');
    f.events.text_input("a");
    f.frame();
    EXPECT_FALSE(f.services.input.key('A')) << "typing a name does not walk";
    EXPECT_EQ(entry.text(), "a");
}

TEST_F(ui_events, text_entry_takes_typed_text_into_its_label_and_loses_focus_elsewhere) {
    node* e = f.box(f.ui, "entry", {300, 300}, {300, 60});
    auto& shown = e->create_child("text")->add_component<label>();
    auto& entry = e->add_component<text_entry>();
    // The entry works on the text of this label, so the test can read the typed result from
    // shown.text.
    entry.text_label = &shown;
    // The limit counts characters, not bytes: each Chinese character here takes three bytes but
    // uses up one of the four places.
    entry.max_code_points = 4;
    f.events.text_input("x");
    f.frame();
    EXPECT_EQ(shown.text, "") << "nothing has the focus yet";

    f.tap({300, 300});
    f.events.text_input("\xE5\x90\x8D\n\xE5\xAD\x97");  // 名\n字
    // The literal is split because c and d are hex digits; written in one piece, they would be
    // read as part of the \xFF escape.
    f.events.text_input("ab\xFF" "cd");  // a broken byte is dropped, the cap cuts at four
    f.frame();
    // The line break from the first input is gone. Two Chinese characters plus "ab" make four, so
    // "cd" no longer fits.
    EXPECT_EQ(shown.text, "\xE5\x90\x8D\xE5\xAD\x97" "ab");
    // Three steps remove b, then a, then the three bytes of the second character in one go, which
    // leaves the first one whole.
    f.events.backspace();
    f.events.backspace();
    f.events.backspace();
    f.frame();
    EXPECT_EQ(entry.text(), "\xE5\x90\x8D");

    // The entry covers x 150 to 450 and y 270 to 330, so this tap is outside it and takes the
    // focus away. The later "z" then has nowhere to go.
    f.tap({100, 100});
    EXPECT_EQ(f.events.focused_entry(), nullptr);
    f.events.text_input("z");
    f.frame();
    EXPECT_EQ(entry.text(), "\xE5\x90\x8D");
}

// The caret moves by whole characters over mixed ASCII and Chinese; keys at either end do nothing.
TEST_F(ui_events, text_entry_edits_at_its_caret_without_splitting_a_character) {
    node* e = f.box(f.ui, "entry", {300, 300}, {300, 60});
    auto& shown = e->create_child("text")->add_component<label>();
    auto& entry = e->add_component<text_entry>();
    entry.text_label = &shown;
    // The editing calls below name no entry; they act on the focused one, so this tap has to come
    // first.
    f.tap({300, 300});
    using k = ui_event_system::edit_key;
    // Keys: < > left/right, H E home/end, B backspace, D delete, anything else is typed.
    struct step_case {
        const char* keys;
        std::string text;
        // A byte offset into the text, not a character count. The start text has 1 + 3 + 3 + 1
        // bytes, so its end is 8.
        std::size_t caret;
    };
    const std::string start = "a\xE5\x90\x8D\xE5\xAD\x97" "b";  // a名字b, caret at the end
    // Take "<<x": the caret goes from 8 over b to 7, then over a three-byte character to 4. The x
    // is inserted there and the caret ends behind it at 5.
    const step_case cases[] = {
        {"", start, 8},
        {"<<x", "a\xE5\x90\x8D" "x\xE5\xAD\x97" "b", 5},          // a名x字b
        {"<<B", "a\xE5\xAD\x97" "b", 1},                           // a字b: 名 goes whole
        {"HD", "\xE5\x90\x8D\xE5\xAD\x97" "b", 0},                 // 名字b
        {"HB", start, 0},                                            // nothing before the start
        {"ED", start, 8},                                            // nothing after the end
        {"H>D", "a\xE5\xAD\x97" "b", 1},                             // a字b
        {"H>>>>>>z", start + "z", 9},                                // right stops at the end
        {"E<<<<<<<\xE4\xBD\xA0", "\xE4\xBD\xA0" + start, 3},          // left stops at the start: 你a名字b
        {"<B\xE5\xA5\xBD", "a\xE5\x90\x8D\xE5\xA5\xBD" "b", 7},      // a名好b
    };
    for (const step_case& c : cases) {
        // set_text also puts the caret at the end, as the case without keys shows, so no case
        // depends on where the one before it stopped.
        entry.set_text(start);
        for (const char* p = c.keys; *p;) {
            switch (*p) {
                case '<': f.events.edit(k::left); break;
                case '>': f.events.edit(k::right); break;
                case 'H': f.events.edit(k::home); break;
                case 'E': f.events.edit(k::end); break;
                case 'B': f.events.backspace(); break;
                case 'D': f.events.edit(k::delete_forward); break;
                default: {
                    // Collects one whole UTF-8 character. Continuation bytes have the form
                    // 10xxxxxx, so the loop runs to the next byte that starts a character and
                    // sends the bytes together.
                    const char* q = p + 1;
                    while ((static_cast<unsigned char>(*q) & 0xC0) == 0x80) ++q;
                    f.events.text_input(std::string(p, q));
                    p = q;
                    // Continues the for loop, not the switch, and so skips the ++p below; p
                    // already stands behind the character.
                    continue;
                }
            }
            ++p;
        }
        f.frame();
        EXPECT_EQ(entry.text(), c.text) << "keys " << c.keys;
        EXPECT_EQ(entry.caret(), c.caret) << "keys " << c.keys;
    }

    // A dialog replacing the name behind the entry: the caret lands on a character start.
    entry.set_text(start);
    f.events.edit(k::left);
    f.frame();
    shown.text = "\xE5\x90\x8D\xE5\xAD\x97";  // 名字, the old caret (7) falls inside 字
    // The label was changed behind the entry's back and now holds 6 bytes, fewer than the old
    // offset 7. The caret has to be fitted to the text as it is now, which puts it at the end.
    EXPECT_EQ(entry.caret(), 6u);
    shown.text.clear();
    // The text is now empty, so a caret left at 6 would point outside it. The letter must go in at
    // 0.
    f.events.text_input("x");
    f.frame();
    EXPECT_EQ(shown.text, "x");
}

TEST_F(ui_events, describe_cover_names_what_lies_over_a_control) {
    node* p = f.panel("main");
    node* ok = f.box(p, "ok", {200, 200}, {120, 60});
    ok->add_component<button>();
    // The offset counts from the button's lower left corner at (140, 170), so the icon's centre is
    // exactly the point (200, 200) asked about below.
    node* icon = f.box(ok, "icon", {60, 30}, {30, 30});  // an icon on the button counts as the button
    icon->add_component<image>();
    f.frame();
    EXPECT_EQ(f.events.describe_cover(*ok, {200, 200}), "");

    node* dialog = f.panel("dialog");
    dialog->add_component<panel_order>().layer = panel_order::dialog_layer;
    const std::string cover = f.events.describe_cover(*ok, {200, 200});
    // The report has to contain the path of the covering node, so that a failing script can tell
    // what was in the way.
    EXPECT_NE(cover.find("ui/dialog"), std::string::npos) << cover;
    // The panel's own image is what catches taps. With its raycast_target off, the dialog is still
    // shown and on top but no longer counts as a cover.
    dialog->get<image>()->raycast_target = false;
    EXPECT_EQ(f.events.describe_cover(*ok, {200, 200}), "") << "a background that lets taps through covers nothing";
}

TEST_F(ui_events, control_paths_resolve_below_the_top_most_shown_panel_first) {
    // Two panels with the same control path; a third, hidden, has a path of its own.
    node* main = f.panel("main");
    node* editor = f.panel("editor");
    node* hidden = f.panel("hidden");
    // The inner call makes "tool" in each panel and the outer one puts "close" into it, so the
    // same path exists three times.
    for (node* p : {main, editor, hidden}) f.box(f.box(p, "tool", {100, 100}, {100, 100}), "close", {50, 50}, {40, 40});
    f.box(hidden, "only_here", {300, 300}, {40, 40});
    hidden->set_active(false);
    std::string error;
    EXPECT_EQ(f.events.find_control("tool/close", error), editor->find("tool/close"));
    main->set_active(false);
    main->set_active(true);
    EXPECT_EQ(f.events.find_control("tool/close", error), main->find("tool/close")) << "shown last, so on top";
    // main is on top here, but a path that begins with a panel's name picks that panel whatever
    // the order. The leading "ui/" may be given or left out.
    EXPECT_EQ(f.events.find_control("editor/tool/close", error), editor->find("tool/close")) << "a full path";
    EXPECT_EQ(f.events.find_control("ui/editor/tool/close", error), editor->find("tool/close"));

    // The path exists, but only in a panel that is not shown, so the lookup returns null and
    // explains itself through error. A path found nowhere gets a different message.
    EXPECT_EQ(f.events.find_control("only_here", error), nullptr);
    EXPECT_NE(error.find("hidden"), std::string::npos) << error;
    EXPECT_EQ(f.events.find_control("tool/open", error), nullptr);
    EXPECT_NE(error.find("no control 'tool/open'"), std::string::npos) << error;
    // Only the parent is hidden, not "close" itself. The lookup has to consider the whole chain of
    // parents to pass over it.
    main->find("tool")->set_active(false);
    EXPECT_EQ(f.events.find_control("tool/close", error), editor->find("tool/close"))
        << "a hidden control on the top panel gives way to the next panel's";
}

TEST_F(ui_events, a_target_destroyed_while_pressed_gets_nothing_more) {
    node* a = f.box(f.ui, "a", {200, 200}, {120, 60});
    record(a);
    f.events.pointer_down({200, 200});
    f.frame();
    // The node goes away between press and release. The dispatcher must drop its pressed target,
    // or the release would reach a destroyed component. The journal belongs to the test and can
    // still be read afterwards.
    f.w.destroy(a);
    f.frame();
    f.events.pointer_up({200, 200});
    f.frame();
    EXPECT_EQ(journal, std::vector<std::string>{"a:press"});
}

}  // namespace
}  // namespace lumetta
