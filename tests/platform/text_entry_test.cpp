// The text field as people use one: keys that move, select and delete (Shift, Ctrl, Ctrl+A), a
// press that places the caret and a drag that selects, over Latin, Chinese and mixed text, with
// the caret and the selection always between whole characters, and a long name scrolled so the
// caret stays in the field.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/text_entry.h"
#include "ui_test_fixture.h"

namespace lumetta {
namespace {

using testing::ui_fixture;
using k = ui_event_system::edit_key;

// A field 300 units wide whose label (no renderer here: half an em for ASCII, an em for wider
// characters) starts at x 160 and draws 20 units high.
struct field : ::testing::Test {
    ui_fixture f;
    text_entry* entry = nullptr;
    label* shown = nullptr;
    static constexpr float left = 160.0f, em = 20.0f;

    void SetUp() override {
        node* e = f.box(f.ui, "entry", {300, 300}, {300, 60});
        node* t = e->create_child("text");
        t->add_component<rect>().stretch({0, 0}, {1, 1}, {10, 0}, {-10, 0});
        shown = &t->add_component<label>();
        shown->font_px = em;
        shown->align = text_align::left;
        entry = &e->add_component<text_entry>();
        entry->text_label = shown;
        f.tap({300, 300});
        ASSERT_EQ(f.events.focused_entry(), entry);
    }

    // Keys, one a character: < > left/right, { } with Shift, [ ] with Ctrl, ( ) with Ctrl+Shift,
    // H E home/end, h e with Shift, A Ctrl+A, B backspace, W Ctrl+Backspace, D delete,
    // X Ctrl+Delete, @ % & copy, cut, paste, U R undo, redo; anything else (a whole UTF-8
    // character) is typed.
    void keys(const std::string& ks) {
        for (std::size_t i = 0; i < ks.size();) {
            switch (ks[i]) {
                case '<': f.events.edit(k::left); break;
                case '>': f.events.edit(k::right); break;
                case '{': f.events.edit(k::left, true); break;
                case '}': f.events.edit(k::right, true); break;
                case '[': f.events.edit(k::left, false, true); break;
                case ']': f.events.edit(k::right, false, true); break;
                case '(': f.events.edit(k::left, true, true); break;
                case ')': f.events.edit(k::right, true, true); break;
                case 'H': f.events.edit(k::home); break;
                case 'E': f.events.edit(k::end); break;
                case 'h': f.events.edit(k::home, true); break;
                case 'e': f.events.edit(k::end, true); break;
                case 'A': f.events.edit(k::select_all); break;
                case 'B': f.events.backspace(); break;
                case 'W': f.events.backspace(true); break;
                case 'D': f.events.edit(k::delete_forward); break;
                case 'X': f.events.edit(k::delete_forward, false, true); break;
                case '@': f.events.edit(k::copy); break;
                case '%': f.events.edit(k::cut); break;
                case '&': f.events.edit(k::paste); break;
                case 'U': f.events.edit(k::undo); break;
                case 'R': f.events.edit(k::redo); break;
                default: {
                    std::size_t j = i + 1;
                    while (j < ks.size() && (static_cast<unsigned char>(ks[j]) & 0xC0) == 0x80) ++j;
                    f.events.text_input(ks.substr(i, j - i));
                    i = j;
                    continue;
                }
            }
            ++i;
        }
        f.frame();
    }
};

TEST_F(field, keys_move_select_and_delete_by_whole_characters_and_words) {
    struct edit_case {
        const char* start;  // the caret at its end
        const char* keys;
        const char* text;
        const char* selected;
        std::size_t caret;
    };
    const edit_case cases[] = {
        // Shift grows the selection from where it began; a plain move ends it at its edge.
        {"hello", "{{", "hello", "lo", 3},
        {"hello", "{{>", "hello", "", 5},
        {"hello", "{{<", "hello", "", 3},
        {"hello", "H}}}{", "hello", "he", 2},
        {"hello", "<<h", "hello", "hel", 0},
        {"hello", "He", "hello", "hello", 5},
        // What is typed or deleted takes the selection.
        {"hello", "{{B", "hel", "", 3},
        {"hello", "H}}D", "llo", "", 0},
        {"hello", "Ax", "x", "", 1},
        {"hello", "AB", "", "", 0},
        {"hello", "H}}\xE5\x90\x8D", "\xE5\x90\x8D" "llo", "", 3},  // 名llo
        // Chinese: whole code points, three bytes each.
        {"\xE6\x88\x91\xE7\x9A\x84\xE7\x85\xA7\xE7\x89\x87", "{{", "\xE6\x88\x91\xE7\x9A\x84\xE7\x85\xA7\xE7\x89\x87",
         "\xE7\x85\xA7\xE7\x89\x87", 6},                                                      // 我的照片: 照片
        {"\xE6\x88\x91\xE7\x9A\x84\xE7\x85\xA7\xE7\x89\x87", "<{B", "\xE6\x88\x91\xE7\x9A\x84\xE7\x89\x87", "", 6},  // 我的片
        // Word jumps: Latin words, a Chinese run, the switch between them, punctuation between.
        {"save my scene", "[", "save my scene", "", 8},
        {"save my scene", "[[", "save my scene", "", 5},
        {"save my scene", "H]", "save my scene", "", 4},
        {"save my scene", "H]]", "save my scene", "", 7},
        {"save my scene", "(", "save my scene", "scene", 8},
        {"save my scene", "([", "save my scene", "", 5},  // a word jump goes on from the caret
        {"save my scene", "W", "save my ", "", 8},
        {"save my scene", "HX", " my scene", "", 0},
        {"pose\xE5\xA7\xBF\xE5\x8A\xBF" "2", "[", "pose\xE5\xA7\xBF\xE5\x8A\xBF" "2", "", 10},  // pose姿势2: 2 alone
        {"pose\xE5\xA7\xBF\xE5\x8A\xBF" "2", "[[", "pose\xE5\xA7\xBF\xE5\x8A\xBF" "2", "", 4},
        {"pose\xE5\xA7\xBF\xE5\x8A\xBF" "2", "H]]", "pose\xE5\xA7\xBF\xE5\x8A\xBF" "2", "", 10},
        {"\xE7\x85\xA7\xE7\x89\x87\xEF\xBC\x8C\xE7\xAC\xAC\xE4\xBA\x8C", "[", "\xE7\x85\xA7\xE7\x89\x87\xEF\xBC\x8C\xE7\xAC\xAC\xE4\xBA\x8C",
         "", 9},  // 照片，第二: the full-width comma is punctuation
        {"\xE7\x85\xA7\xE7\x89\x87\xEF\xBC\x8C\xE7\xAC\xAC\xE4\xBA\x8C", "H)", "\xE7\x85\xA7\xE7\x89\x87\xEF\xBC\x8C\xE7\xAC\xAC\xE4\xBA\x8C",
         "\xE7\x85\xA7\xE7\x89\x87", 6},
        {"\xE7\x85\xA7\xE7\x89\x87\xEF\xBC\x8C\xE7\xAC\xAC\xE4\xBA\x8C", "W", "\xE7\x85\xA7\xE7\x89\x87\xEF\xBC\x8C", "", 9},
        // At the ends nothing moves and nothing is deleted.
        {"ab", "]]X", "ab", "", 2},
        {"ab", "H[[W", "ab", "", 0},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / keys " + c.keys);
        entry->set_text(c.start);
        keys(c.keys);
        EXPECT_EQ(entry->text(), c.text);
        EXPECT_EQ(entry->selected_text(), c.selected);
        EXPECT_EQ(entry->caret(), c.caret);
    }
}

TEST_F(field, typing_over_a_selection_keeps_the_length_limit) {
    entry->max_code_points = 4;
    entry->set_text("abcd");
    keys("<{{" "xyz");  // "bc" selected: two freed, two of three come in
    EXPECT_EQ(entry->text(), "axyd");
    EXPECT_EQ(entry->caret(), 3u);
    // A dialog resetting the name behind the entry leaves no selection inside a character.
    keys("A");
    shown->text = "\xE5\x90\x8D";  // 名
    EXPECT_EQ(entry->selected_text(), "\xE5\x90\x8D");
    shown->text.clear();
    keys("z");
    EXPECT_EQ(shown->text, "z");
}

TEST_F(field, copy_cut_and_paste_go_through_the_clipboard_as_typed_text) {
    std::string clipboard;
    f.services.clipboard = {[&] { return clipboard; }, [&](const std::string& s) { clipboard = s; }};
    struct clip_case {
        const char* start;
        const char* clipboard_before;
        const char* keys;
        const char* text;
        const char* clipboard;
    };
    const clip_case cases[] = {
        {"my scene", "-", "(@", "my scene", "scene"},  // copy leaves the text
        {"my scene", "-", "@", "my scene", "-"},       // nothing selected: nothing copied
        {"my \xE5\x90\x8D\xE5\xAD\x97", "-", "{%", "my \xE5\x90\x8D", "\xE5\xAD\x97"},  // cut takes 字 whole
        {"my scene", "-", "(%H&", "scenemy ", "scene"},  // cut, then paste at the start
        {"ab", "\xE5\x90\x8D", "A&&", "\xE5\x90\x8D\xE5\x90\x8D", "\xE5\x90\x8D"},  // paste replaces the selection
    };
    for (const clip_case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / keys " + c.keys);
        clipboard = c.clipboard_before;
        entry->set_text(c.start);
        keys(c.keys);
        EXPECT_EQ(entry->text(), c.text);
        EXPECT_EQ(clipboard, c.clipboard);
    }
    // Pasted lines lose their breaks and stop at the length limit.
    entry->max_code_points = 6;
    clipboard = "one\ntwo three";
    entry->set_text("");
    keys("&");
    EXPECT_EQ(entry->text(), "onetwo");
}

TEST_F(field, undo_and_redo_step_back_and_forth_through_the_fields_own_changes) {
    struct undo_case {
        const char* start;
        const char* keys;
        const char* text;
        const char* selected;  // after the keys
    };
    const undo_case cases[] = {
        {"", "nameU", "", ""},                                    // a run of typing is one step
        {"", "ab<cU", "ab", ""},                                  // a move ends the run
        {"", "ab<cUU", "", ""},
        {"", "ab<cUUURR", "acb", ""},                              // past the start: nothing more
        {"my scene", "(BU", "my scene", "scene"},                 // the selection comes back
        {"my scene", "(BUR", "my ", ""},
        {"", "abHBU", "", ""},                                    // a Backspace that took nothing is no step
        {"", "abUxR", "x", ""},                                   // a new change drops what redo held
        {"ab", "U", "ab", ""},                                    // set_text is no change to undo
        {"\xE5\x90\x8D\xE5\xAD\x97", "{DkUU", "\xE5\x90\x8D\xE5\xAD\x97", "\xE5\xAD\x97"},  // whole characters
    };
    for (const undo_case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / keys " + c.keys);
        entry->set_text(c.start);
        keys(c.keys);
        EXPECT_EQ(entry->text(), c.text);
        EXPECT_EQ(entry->selected_text(), c.selected);
    }
    // A text put in the label behind the entry's back (a dialog clearing its name) is not undone
    // into the old one.
    entry->set_text("");
    keys("old");
    shown->text = "new";
    keys("U");
    EXPECT_EQ(entry->text(), "new");
}

TEST_F(field, a_press_places_the_caret_at_the_nearest_character_edge_and_a_drag_selects) {
    entry->set_text("ab\xE5\x90\x8D\xE5\xAD\x97" "cd");  // ab名字cd: stops at 0 10 20 40 60 70 80 units
    f.frame();
    struct press_case {
        float x0, x1;  // units from the text's start; x1 < 0: a tap
        std::size_t caret;
        const char* selected;
    };
    const press_case cases[] = {
        {-8, -1, 0, ""},                                // before the text
        {4, -1, 0, ""},
        {6, -1, 1, ""},
        {28, -1, 2, ""},                                // nearer the start of 名 than its end
        {33, -1, 5, ""},                                // never inside 名
        {200, -1, 10, ""},                              // past the end, still in the field
        {12, 52, 8, "b\xE5\x90\x8D\xE5\xAD\x97"},       // b名字
        {75, 22, 2, "\xE5\x90\x8D\xE5\xAD\x97" "c"},    // backwards: 名字c
    };
    for (const press_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.x0 << " to " << c.x1);
        const glm::vec2 from{left + c.x0, 300};
        f.frame(30);  // half a second apart: never a double tap
        if (c.x1 < 0) f.tap(from);
        else f.drag(from, {left + c.x1, 300});
        EXPECT_EQ(f.events.focused_entry(), entry);
        EXPECT_EQ(entry->caret(), c.caret);
        EXPECT_EQ(entry->selected_text(), c.selected);
    }
    // A press elsewhere takes the focus away; a drag into the field gives it back at once.
    f.tap({100, 100});
    EXPECT_EQ(f.events.focused_entry(), nullptr);
    f.drag({left + 80, 300}, {left, 300});
    EXPECT_EQ(f.events.focused_entry(), entry);
    EXPECT_EQ(entry->selected_text(), entry->text());
}

TEST_F(field, a_double_tap_selects_the_word_under_it_and_a_run_of_chinese_is_one_word) {
    // my 我的照片 name: m y at 0-20 units, the space 20-30, 我的照片 30-110, a space, name 120-160.
    const std::string text = "my \xE6\x88\x91\xE7\x9A\x84\xE7\x85\xA7\xE7\x89\x87 name";
    struct tap_case {
        float x;            // units from the text's start, both taps
        const char* selected;
    };
    const tap_case cases[] = {
        {5, "my"},
        {15, "my"},
        {24, " "},                                                    // a space is a run of its own
        {75, "\xE6\x88\x91\xE7\x9A\x84\xE7\x85\xA7\xE7\x89\x87"},     // 我的照片 whole, from 照
        {31, "\xE6\x88\x91\xE7\x9A\x84\xE7\x85\xA7\xE7\x89\x87"},
        {150, "name"},
        {250, "name"},                                                // past the end: the last word
    };
    for (const tap_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.x);
        entry->set_text(text);
        f.frame(30);
        f.tap({left + c.x, 300});
        f.tap({left + c.x + 2, 300});
        EXPECT_EQ(entry->selected_text(), c.selected);
    }
    // Not a double tap: too slow, too far apart, an edit or a move between, or the focus lost in
    // between (OK pressed, then the field again at once); a third quick tap places the caret.
    struct not_case {
        const char* what;
        std::function<void()> between;
        float second_x;
    };
    const not_case nots[] = {
        {"slow", [&] { f.frame(30); }, 150},
        {"far", [] {}, 40},
        {"typed", [&] { keys("x"); }, 150},
        {"moved", [&] { keys("E"); }, 150},
        {"focus lost", [&] { f.tap({100, 100}); }, 150},
        {"third tap", [&] { f.tap({left + 150, 300}); }, 150},
    };
    for (const not_case& c : nots) {
        SCOPED_TRACE(c.what);
        entry->set_text(text);
        f.frame(30);
        f.tap({left + 150, 300});
        c.between();
        f.tap({left + c.second_x, 300});
        EXPECT_FALSE(entry->has_selection()) << entry->selected_text();
    }
}

TEST_F(field, a_long_name_scrolls_to_keep_the_caret_inside_the_field) {
    const rect_area box = entry->text_box_units();  // 280 units: fourteen hanzi
    std::string name;
    for (int i = 0; i < 30; ++i) name += "\xE5\x90\x8D";
    entry->set_text(name);
    f.frame();
    auto caret_x = [&] { return entry->stop_x_units(entry->caret()); };
    EXPECT_GT(entry->scroll_units(), 0.0f);
    EXPECT_LE(caret_x(), box.x + box.w);
    EXPECT_GE(caret_x(), box.x + box.w - em);
    keys("H");
    EXPECT_EQ(entry->scroll_units(), 0.0f);
    EXPECT_EQ(caret_x(), box.x);
    // A tap in the scrolled text lands on the character drawn there.
    keys("E");
    const std::size_t before = entry->caret();
    f.tap({box.x + box.w - em * 2 - 1, 300});
    EXPECT_EQ(entry->caret(), before - 2 * 3);
    // Deleting from the end scrolls the text back instead of leaving the field half empty.
    keys("EAB" "ab");
    EXPECT_EQ(entry->scroll_units(), 0.0f);
}

}  // namespace
}  // namespace lumetta
