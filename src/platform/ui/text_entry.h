// A one-line text field. A tap gives it the focus (the UI event system keeps one focused entry);
// the front end then feeds it the window's text input (SDL's on the desktop, the page's text field
// in the browser), so input methods for Chinese work, and scripts feed it with type(). With
// text_label set, the text lives in that label (dialogs read and reset the name there, and the
// label draws it); otherwise the entry keeps and draws it. A caret shows while focused; it is a
// byte index that always sits between whole UTF-8 characters.
#pragma once

#include <cstddef>
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"

namespace lumetta {

class label;

class text_entry : public component_base<text_entry>, public pointer_handler {
public:
    std::string placeholder;  // shown dimmed while the text is empty
    std::size_t max_code_points = 64;
    label* text_label = nullptr;
    glm::vec4 text_color{1.0f};
    float font_px = 24.0f;

    const std::string& text() const;
    void set_text(std::string utf8);
    // Inserts typed text at the caret and moves the caret past it (UTF-8; control characters
    // dropped; cut at max_code_points).
    void type(const std::string& utf8);
    void backspace();       // removes the character before the caret
    void delete_forward();  // removes the character after the caret
    void caret_left();
    void caret_right();
    void caret_home() { m_caret = 0; }
    void caret_end() { m_caret = text().size(); }
    // The caret's byte index in text(). A label's text may be replaced behind the entry's back
    // (a dialog resets the name), so it is clamped and moved back onto a character start here.
    std::size_t caret() const;
    bool focused() const { return m_focused; }

    void on_click(const pointer_event&) override {}  // the event system gives the focus
    bool takes_drag() const override { return false; }
    void remap(const reference_map& m) override;

private:
    friend class ui_event_system;
    std::string& buffer();
    std::string m_text;
    bool m_focused = false;
    std::size_t m_caret = 0;
};

}  // namespace lumetta
