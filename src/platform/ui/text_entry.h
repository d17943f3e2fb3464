// A one-line text field. A press gives it the focus (the UI event system keeps one focused entry)
// and puts the caret where it landed; a drag selects from there. The front end then feeds it the
// window's text input (SDL's on the desktop, the page's text field in the browser, which only
// carries what an input method composes), so input methods for Chinese work, and scripts feed it
// with type(). With text_label set, the text lives in that label (dialogs read and reset the name
// there, and the label draws it); otherwise the entry keeps and draws it. A caret shows while
// focused. The caret and the selection's other end (the anchor) are byte indices that always sit
// between whole UTF-8 characters; what is typed replaces the selection. Text longer than the field
// scrolls sideways so the caret stays in view.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/rect.h"

namespace lumetta {

class label;

// Where a word jump stops in UTF-8 text: the start of the word before `at`, or the end of the word
// after it, skipping spaces and punctuation first. A word is a run of letters and digits, or a run
// of CJK characters (no dictionary splits Chinese into words here), so "name名字" holds two.
std::size_t previous_word_start(std::string_view utf8, std::size_t at);
std::size_t next_word_end(std::string_view utf8, std::size_t at);
// The run that the character starting at byte `at` belongs to, as [first, second) byte indices: a
// word (a run of CJK characters is one), or a run of spaces and punctuation.
std::pair<std::size_t, std::size_t> word_around(std::string_view utf8, std::size_t at);

class text_entry : public component_base<text_entry>, public pointer_handler {
public:
    // The text sits this far inside an entry that draws its own text (a label has its own rect).
    static constexpr float text_inset_units = 14.0f;

    std::string placeholder;  // shown dimmed while the text is empty
    std::size_t max_code_points = 64;
    label* text_label = nullptr;
    glm::vec4 text_color{1.0f};
    float font_px = 24.0f;

    const std::string& text() const;
    void set_text(std::string utf8);  // the caret goes to the end, nothing selected
    // Replaces the selection with typed text (UTF-8; control characters dropped; cut at
    // max_code_points) and moves the caret past it.
    void type(const std::string& utf8);
    // Remove the selection when there is one; otherwise the character (by_word: the word) before
    // or after the caret.
    void backspace(bool by_word = false);
    void delete_forward(bool by_word = false);

    // Caret moves. `extend` keeps the anchor where it is, so the selection grows or shrinks (Shift);
    // without it a move ends any selection, and a plain left or right from a selection lands at
    // its start or end. `by_word` jumps over words (Ctrl) from the caret.
    void move_left(bool by_word = false, bool extend = false);
    void move_right(bool by_word = false, bool extend = false);
    void move_home(bool extend = false);
    void move_end(bool extend = false);
    void select_all();
    // Sets the anchor and the caret by byte index, each moved back onto a character start.
    void select(std::size_t anchor, std::size_t caret);

    // The field's own undo and redo (Ctrl+Z, Ctrl+Shift+Z): each brings back the text, caret and
    // selection from before (after) one change; a run of typing at one place is one change. Text
    // replaced behind the entry's back (a dialog resetting its name) or by set_text starts a new
    // history. False when there is nothing to go back (forward) to.
    bool undo();
    bool redo();

    // The caret's byte index in text(). A label's text may be replaced behind the entry's back
    // (a dialog resets the name), so it is clamped and moved back onto a character start here;
    // the anchor likewise.
    std::size_t caret() const;
    std::size_t anchor() const;
    std::size_t selection_begin() const;
    std::size_t selection_end() const;
    bool has_selection() const { return selection_begin() != selection_end(); }
    std::string selected_text() const;
    bool focused() const { return m_focused; }

    // ---- where the text is drawn (units of the UI root) ----
    // The box the text is drawn in and clipped to: the label's rect, or the entry's inset.
    rect_area text_box_units() const;
    float font_units() const;
    // The x of the caret stop before byte `at`, the sideways scroll applied.
    float stop_x_units(std::size_t at) const;
    // The caret stop nearest a screen point (pixels, y up).
    std::size_t stop_at(glm::vec2 screen_point) const;
    float scroll_units() const { return m_scroll_units; }
    // Scrolls just enough to show the caret, and back while the text ends before the box does.
    void keep_caret_in_view();

    // A second tap this soon, this near the first, on a field that kept the focus and was not
    // edited in between, selects the word under it.
    static constexpr double double_tap_s = 0.4;
    static constexpr float double_tap_units = 8.0f;

    // Caret to the point, selection dropped; the second tap of a double tap selects the word.
    void on_press(const pointer_event& e) override;
    void on_click(const pointer_event& e) override;  // remembered for a double tap
    void on_drag(const pointer_event& e) override;   // selection from the press to the point
    void late_update() override { keep_caret_in_view(); }
    void remap(const reference_map& m) override;

private:
    friend class ui_event_system;
    std::string& buffer();
    std::size_t snap(std::size_t at) const;
    // The start of the character drawn under a screen point (the last one past the text's end).
    std::size_t character_at(glm::vec2 screen_point) const;
    void forget_tap() { m_last_tap_s = -1.0; }
    float width_units(std::string_view utf8) const;
    void erase_selection();
    void insert_typed(const std::string& utf8);
    struct snapshot {
        std::string text;
        std::size_t caret = 0, anchor = 0;
    };
    // Call before a change that may alter the text, then settle() after it.
    void remember(bool typing);
    void settle();
    void forget_history();
    // Undo and redo: the text goes back to `from`'s last snapshot, the current one onto `to`.
    bool step_history(std::vector<snapshot>& from, std::vector<snapshot>& to);
    std::vector<snapshot> m_undo, m_redo;
    std::string m_after;  // the text as the last change (or undo) left it
    bool m_typing_run = false;
    bool m_pushed = false;
    std::size_t m_run_end = 0;
    std::string m_text;
    bool m_focused = false;
    std::size_t m_caret = 0;
    std::size_t m_anchor = 0;
    float m_scroll_units = 0.0f;
    double m_last_tap_s = -1.0;  // world time of the last tap that may start a double tap
    glm::vec2 m_last_tap{0.0f};  // where it was, pixels
};

}  // namespace lumetta
