/*
 * Edits one line of UTF-8 by byte index. text() and buffer() pick the label's string or the
 * entry's own, so the edits work on whichever is in use. Typing, deleting and caret steps start
 * from caret(), not from the raw m_caret, because the string may have changed since the last edit.
 */
#include "platform/ui/text_entry.h"

#include "platform/ui/label.h"

#include <algorithm>

namespace lumetta {

namespace {
// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that can't start one.
std::size_t sequence_length(unsigned char c) {
    // The high bits of the lead byte give the length: 0xE4 matches 0xE0 and gives 3, while a
    // continuation byte such as 0x80 falls through to 0.
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 0;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t code_points(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

const std::string& text_entry::text() const { return text_label ? text_label->text : m_text; }

std::string& text_entry::buffer() { return text_label ? text_label->text : m_text; }

void text_entry::set_text(std::string utf8) {
    buffer().clear();
    m_caret = 0;
    // Goes through type(), so set text meets the same filter and length cap as typed text.
    type(utf8);
}

std::size_t text_entry::caret() const {
    const std::string& s = text();
    std::size_t at = std::min(m_caret, s.size());
    while (at > 0 && at < s.size() && continuation(s[at])) --at;
    return at;
}

void text_entry::type(const std::string& utf8) {
    std::string& text = buffer();
    std::size_t at = caret();
    std::size_t count = code_points(text);
    for (std::size_t i = 0; i < utf8.size() && count < max_code_points;) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = sequence_length(c);
        // The length is checked first, so the loop below does not read past the end of a cut-off
        // sequence.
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
    m_caret = at;
}

void text_entry::remap(const reference_map& m) { m.fix(text_label); }

void text_entry::caret_left() {
    const std::string& s = text();
    std::size_t at = caret();
    if (at == 0) return;
    // One byte back, then over continuation bytes: from 6, a three-byte character takes it to 3.
    --at;
    while (at > 0 && continuation(s[at])) --at;
    m_caret = at;
}

void text_entry::caret_right() {
    const std::string& s = text();
    std::size_t at = caret();
    if (at == s.size()) return;
    ++at;
    while (at < s.size() && continuation(s[at])) ++at;
    m_caret = at;
}

void text_entry::backspace() {
    const std::size_t end = caret();
    caret_left();
    buffer().erase(m_caret, end - m_caret);
}

void text_entry::delete_forward() {
    const std::size_t begin = caret();
    caret_right();
    buffer().erase(begin, m_caret - begin);
    // caret_right() only served to find the character's end; the caret itself stays put.
    m_caret = begin;
}

}  // namespace lumetta
