/*
 * Edits one line of UTF-8 text through a caret and an anchor, two byte offsets with the selection
 * between them. Typing and deleting run as remember, change, settle: the first may save a snapshot
 * for undo, the last drops it if the text stayed the same and records the result. That recorded
 * text is how a replacement from outside is noticed, which clears the history. For pointer input,
 * measured text widths give the x of each caret stop, and a screen point is matched against those
 * stops; the sideways scroll then follows the caret.
 */
#include "platform/ui/text_entry.h"

#include <algorithm>
#include <cstdint>

#include "platform/engine.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/label.h"

namespace lumetta {

// ---------------------------------------------------------------------------------------------
// UTF-8 and word classes
// ---------------------------------------------------------------------------------------------

namespace {

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that can't start one.
std::size_t sequence_length(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 0;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Steps over the byte at `at` and the continuation bytes behind it: in "éa" (C3 A9 61) offset 0
// gives 2. At or past the end it gives the size, so walking loops can't run out of the string.
std::size_t next_start(std::string_view s, std::size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && continuation(s[at])) ++at;
    return at;
}

std::size_t previous_start(std::string_view s, std::size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && continuation(s[at])) --at;
    return at;
}

// The code point starting at byte `at` (a start by construction; text is valid UTF-8 once typed).
char32_t decode(std::string_view s, std::size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    // A byte that can't start a sequence counts as one byte long and decodes to its own value.
    const std::size_t len = std::max<std::size_t>(1, sequence_length(c));
    // The lead byte keeps only its payload bits, and each continuation byte adds six more. For é
    // (C3 A9), 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9.
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < len && at + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    return cp;
}

// A word is a run of one class, so Latin letters directly followed by Han characters make two
// words, with no space needed between them.
enum class char_class { gap, word, cjk };

char_class classify(char32_t c) {
    if (c < 0x80) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        return alnum ? char_class::word : char_class::gap;  // spaces and ASCII punctuation
    }
    // Must come before the cjk test below, whose first range also covers 0x3000 to 0x303F;
    // otherwise ideographic spaces and full stops would join the words beside them.
    if (c == 0xA0 || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F)) return char_class::gap;
    // Full-width forms: letters and digits are word characters, the rest punctuation (，！？).
    if (c >= 0xFF00 && c <= 0xFFEF) {
        const bool alnum = (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
        return alnum ? char_class::word : char_class::gap;
    }
    // Kana, Han characters and Hangul syllables share one class, so an unbroken run mixing them is
    // taken as a single word.
    if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0x20000 && c <= 0x3FFFF))
        return char_class::cjk;
    return char_class::word;  // other scripts' letters (é, ж)
}

}  // namespace

// Skips gaps to the left, then the run before them. In "ab, cd" offset 6 gives 4, and offset 4
// gives 0, since the space and comma are skipped first. With only gaps on the left it gives 0.
std::size_t previous_word_start(std::string_view s, std::size_t at) {
    at = std::min(at, s.size());
    while (at > 0 && classify(decode(s, previous_start(s, at))) == char_class::gap) at = previous_start(s, at);
    if (at == 0) return 0;
    const char_class run = classify(decode(s, previous_start(s, at)));
    while (at > 0 && classify(decode(s, previous_start(s, at))) == run) at = previous_start(s, at);
    return at;
}

// The mirror of previous_word_start: gaps first, then one run, stopping behind it. In "ab, cd"
// offset 2 passes the comma and space and gives 6.
std::size_t next_word_end(std::string_view s, std::size_t at) {
    at = std::min(at, s.size());
    while (at < s.size() && classify(decode(s, at)) == char_class::gap) at = next_start(s, at);
    if (at == s.size()) return at;
    const char_class run = classify(decode(s, at));
    while (at < s.size() && classify(decode(s, at)) == run) at = next_start(s, at);
    return at;
}

// Unlike the two word moves, this treats gaps as a run of their own: in "ab, cd" offset 2 gives
// {2, 4}, the comma and the space.
std::pair<std::size_t, std::size_t> word_around(std::string_view s, std::size_t at) {
    if (s.empty()) return {0, 0};
    // An offset at the end has no character of its own, so it is moved back to the last one; the
    // loop below then leaves the middle of a sequence.
    at = std::min(at, previous_start(s, s.size()));
    while (at > 0 && continuation(s[at])) --at;
    const char_class run = classify(decode(s, at));
    std::size_t begin = at, end = next_start(s, at);
    while (begin > 0 && classify(decode(s, previous_start(s, begin))) == run) begin = previous_start(s, begin);
    while (end < s.size() && classify(decode(s, end)) == run) end = next_start(s, end);
    return {begin, end};
}

// ---------------------------------------------------------------------------------------------
// Text, caret and selection
// ---------------------------------------------------------------------------------------------

const std::string& text_entry::text() const { return text_label ? text_label->text : m_text; }

// With a label set, its string is the only storage: edits write straight into what the label
// shows, and there is no copy to keep in step.
std::string& text_entry::buffer() { return text_label ? text_label->text : m_text; }

// The label's text can be replaced while the stored offsets stay as they were, so caret() and
// anchor() pass through here at every read. An offset past the end becomes the size, and one
// inside a sequence moves back to its start: in "é" offset 1 gives 0.
std::size_t text_entry::snap(std::size_t at) const {
    const std::string& s = text();
    at = std::min(at, s.size());
    while (at > 0 && at < s.size() && continuation(s[at])) --at;
    return at;
}

std::size_t text_entry::caret() const { return snap(m_caret); }
std::size_t text_entry::anchor() const { return snap(m_anchor); }
std::size_t text_entry::selection_begin() const { return std::min(caret(), anchor()); }
std::size_t text_entry::selection_end() const { return std::max(caret(), anchor()); }

std::string text_entry::selected_text() const {
    return text().substr(selection_begin(), selection_end() - selection_begin());
}

void text_entry::select(std::size_t anchor, std::size_t caret) {
    m_anchor = snap(anchor);
    m_caret = snap(caret);
}

// Goes through insert_typed, so the length cap and the filtering of control characters and broken
// bytes hold here too. The history is cleared last, because that also records the new text as the
// known one; undo can't return to the old text.
void text_entry::set_text(std::string utf8) {
    buffer().clear();
    m_caret = m_anchor = 0;
    insert_typed(utf8);
    forget_history();
}

void text_entry::erase_selection() {
    const std::size_t begin = selection_begin(), end = selection_end();
    buffer().erase(begin, end - begin);
    m_caret = m_anchor = begin;
}

void text_entry::type(const std::string& utf8) {
    remember(true);
    insert_typed(utf8);
    settle();
}

void text_entry::insert_typed(const std::string& utf8) {
    // Typing over a selection replaces it, even when the cap then lets nothing in.
    if (has_selection()) erase_selection();
    std::string& text = buffer();
    std::size_t at = caret();
    // Counted after the selection is gone, so replaced characters make room: at the cap with two
    // selected, two new ones fit.
    std::size_t count = code_points(text);
    for (std::size_t i = 0; i < utf8.size() && count < max_code_points;) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = sequence_length(c);
        // A sequence cut short by the end of the input is invalid as well, and the bounds test
        // comes first so that the loop below reads no byte past the end.
        bool valid = len != 0 && i + len <= utf8.size();
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        if (!valid) {  // a broken byte from the input method: skip it
            ++i;
            continue;
        }
        // Control characters (new lines, tabs) have no place in a one-line name.
        if (!(len == 1 && (c < 0x20 || c == 0x7F))) {
            text.insert(at, utf8, i, len);
            at += len;
            ++count;
        }
        i += len;
    }
    m_caret = m_anchor = at;
}

// A plain step with a selection only collapses it to its left edge. A word move starts from the
// caret instead, and extending leaves the anchor in place.
void text_entry::move_left(bool by_word, bool extend) {
    forget_tap();
    if (!extend && !by_word && has_selection()) {
        m_caret = m_anchor = selection_begin();
        return;
    }
    m_caret = by_word ? previous_word_start(text(), caret()) : previous_start(text(), caret());
    if (!extend) m_anchor = m_caret;
}

void text_entry::move_right(bool by_word, bool extend) {
    forget_tap();
    if (!extend && !by_word && has_selection()) {
        m_caret = m_anchor = selection_end();
        return;
    }
    m_caret = by_word ? next_word_end(text(), caret()) : next_start(text(), caret());
    if (!extend) m_anchor = m_caret;
}

void text_entry::move_home(bool extend) {
    forget_tap();
    m_caret = 0;
    if (!extend) m_anchor = 0;
}

void text_entry::move_end(bool extend) {
    forget_tap();
    m_caret = text().size();
    if (!extend) m_anchor = m_caret;
}

void text_entry::select_all() {
    forget_tap();
    m_anchor = 0;
    m_caret = text().size();
}

void text_entry::backspace(bool by_word) {
    remember(false);
    if (!has_selection()) {
        // With nothing selected, the stretch to delete is made into a selection, so one erase
        // serves both cases. remember has already run by now, so undo brings back the caret
        // without this temporary selection.
        m_anchor = caret();
        m_caret = by_word ? previous_word_start(text(), caret()) : previous_start(text(), caret());
    }
    erase_selection();
    settle();
}

void text_entry::delete_forward(bool by_word) {
    remember(false);
    if (!has_selection()) {
        m_anchor = caret();
        m_caret = by_word ? next_word_end(text(), caret()) : next_start(text(), caret());
    }
    erase_selection();
    settle();
}

// ---------------------------------------------------------------------------------------------
// The field's own undo
// ---------------------------------------------------------------------------------------------

namespace {
// Enough for any name typed and retyped; older steps are let go.
constexpr std::size_t max_undo_steps = 100;
}  // namespace

// Taking the present text as the known one matters as much as emptying the stacks: otherwise the
// next edit would again see a foreign change and clear them once more.
void text_entry::forget_history() {
    m_undo.clear();
    m_redo.clear();
    m_typing_run = false;
    m_after = text();
}

// Must run before the text changes, with settle after it. Typing "a", "b", "c" in a row saves one
// snapshot, the one before "a", so a single undo removes all three. A selection, a caret moved
// elsewhere, a deletion or an undo in between starts a new step.
void text_entry::remember(bool typing) {
    forget_tap();  // a tap, typing, a tap: no double tap
    if (text() != m_after) forget_history();  // replaced behind the entry's back
    // Typing on where the last typing stopped adds to that step.
    m_pushed = !(typing && m_typing_run && !has_selection() && caret() == m_run_end && !m_undo.empty());
    if (!m_pushed) return;
    m_undo.push_back({text(), caret(), anchor()});
    if (m_undo.size() > max_undo_steps) m_undo.erase(m_undo.begin());
    m_typing_run = typing;
}

void text_entry::settle() {
    // A change that changed nothing (Backspace at the start, typing at the length limit) is no step.
    if (m_pushed && m_undo.back().text == text()) {
        m_undo.pop_back();
        // Without this, further typing at the same place would join whatever older step is now on
        // top of the stack.
        m_typing_run = false;
    }
    // m_after still holds the text from before the edit here, so it must be refreshed only
    // afterwards. An edit that changed nothing keeps the redo steps.
    if (text() != m_after) m_redo.clear();
    m_pushed = false;
    m_after = text();
    m_run_end = caret();
}

bool text_entry::undo() { return step_history(m_undo, m_redo); }

bool text_entry::redo() { return step_history(m_redo, m_undo); }

// Serves undo and redo with the stacks swapped: the present state goes onto one stack and the
// newest snapshot of the other replaces it. If the text was changed from outside, both stacks are
// emptied first and the result is false.
bool text_entry::step_history(std::vector<snapshot>& from, std::vector<snapshot>& to) {
    if (text() != m_after) forget_history();
    if (from.empty()) return false;
    to.push_back({text(), caret(), anchor()});
    snapshot s = std::move(from.back());
    from.pop_back();
    buffer() = std::move(s.text);
    // Only after the text is restored, since select snaps both offsets against the current text.
    select(s.anchor, s.caret);
    m_typing_run = false;
    m_after = text();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Geometry: where the text lies, caret stops, sideways scroll
// ---------------------------------------------------------------------------------------------

rect_area text_entry::text_box_units() const {
    if (text_label) return ui_area_units(text_label->owner());
    rect_area a = ui_area_units(owner());
    a.x += text_inset_units;
    a.w = std::max(0.0f, a.w - 2.0f * text_inset_units);
    return a;
}

float text_entry::font_units() const { return text_label ? text_label->font_px : font_px; }

float text_entry::width_units(std::string_view utf8) const {
    const engine* services = scene().services();
    if (services && services->render.text_width) return services->render.text_width(utf8, font_units());
    // No interface font to ask (a world without a renderer): half an em for ASCII, an em for wider.
    float w = 0.0f;
    // For example, "aé" at a font size of 20 measures (0.5 + 1) * 20 = 30 units.
    for (std::size_t i = 0; i < utf8.size(); i = next_start(utf8, i))
        w += static_cast<unsigned char>(utf8[i]) < 0x80 ? 0.5f : 1.0f;
    return w * font_units();
}

// The x of the caret stop at a byte offset, in UI units with the scroll taken off. A text 60 wide
// centred in a box 100 wide at x = 10 has 40 to spare, so unscrolled it starts at 30.
float text_entry::stop_x_units(std::size_t at) const {
    const std::string& s = text();
    const rect_area box = text_box_units();
    float start = box.x;
    // A label centred or right-aligned keeps its alignment while its text fits.
    if (text_label && text_label->align != text_align::left) {
        const float slack = box.w - width_units(s);
        if (slack > 0.0f) start += text_label->align == text_align::center ? slack * 0.5f : slack;
    }
    return start - m_scroll_units + width_units(std::string_view(s).substr(0, snap(at)));
}

std::size_t text_entry::stop_at(glm::vec2 screen_point) const {
    const float x = screen_point.x / ui_scale(owner());
    const std::string& s = text();
    std::size_t best = 0;
    float best_distance = -1.0f;
    // No condition in the loop head, because the end of the text is a stop too and must be
    // measured before leaving. On a tie the earlier stop wins.
    for (std::size_t at = 0;; at = next_start(s, at)) {
        const float d = std::abs(stop_x_units(at) - x);
        if (best_distance < 0.0f || d < best_distance) {
            best = at;
            best_distance = d;
        }
        if (at >= s.size()) break;
    }
    return best;
}

void text_entry::keep_caret_in_view() {
    const rect_area box = text_box_units();
    const float full = width_units(text());
    // A little room after the caret, so it never sits on the clip edge.
    const float margin = std::min(font_units() * 0.25f, box.w * 0.25f);
    const float caret_x = width_units(std::string_view(text()).substr(0, caret()));
    float scroll = m_scroll_units;
    // With a box 100 wide, a margin of 5 and the caret at 130, the scroll goes from 0 to 35, which
    // puts the caret at 95.
    if (caret_x - scroll > box.w - margin) scroll = caret_x - box.w + margin;
    if (caret_x - scroll < 0.0f) scroll = caret_x;
    // Never more scrolled than the text needs: deleting from the end brings the text back.
    scroll = std::clamp(scroll, 0.0f, std::max(0.0f, full - box.w + margin));
    m_scroll_units = scroll;
}

// Finds the character under the point, where stop_at finds the nearest boundary. For "ab" with
// stops at 0, 10 and 20, x = 18 gives offset 1 here but 2 from stop_at. Points beyond either end
// give the first or last character.
std::size_t text_entry::character_at(glm::vec2 screen_point) const {
    const float x = screen_point.x / ui_scale(owner());
    const std::string& s = text();
    std::size_t at = 0;
    for (std::size_t next = next_start(s, 0); next < s.size() && stop_x_units(next) <= x; next = next_start(s, next))
        at = next;
    return at;
}

void text_entry::on_press(const pointer_event& e) {
    const double now = scene().time_s();
    const bool second_tap = m_last_tap_s >= 0.0 && now - m_last_tap_s <= double_tap_s &&
                            glm::distance(e.position, m_last_tap) <= double_tap_units * ui_scale(owner());
    m_last_tap_s = -1.0;  // a third tap starts afresh
    if (second_tap && !text().empty()) {
        // stop_at would not do here: a tap on the right half of a word's last letter would give
        // the offset behind it and select the gap that follows.
        const auto [begin, end] = word_around(text(), character_at(e.position));
        m_anchor = begin;
        m_caret = end;
    } else {
        m_caret = m_anchor = stop_at(e.position);
    }
    keep_caret_in_view();
}

void text_entry::on_click(const pointer_event& e) {
    // Only a plain tap placing the caret can be the first of two; a tap that just selected a word
    // is the end of one.
    if (has_selection()) return;
    m_last_tap_s = scene().time_s();
    m_last_tap = e.position;
}

// Only the caret moves; the anchor stays where the press put it, so the selection grows from
// there, or from the start of a double-tapped word.
void text_entry::on_drag(const pointer_event& e) {
    m_caret = stop_at(e.position);
    keep_caret_in_view();
}

void text_entry::remap(const reference_map& m) { m.fix(text_label); }

}  // namespace lumetta
