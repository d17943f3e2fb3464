// A scrolling viewport for long lists: its content node (usually a child with a vertical layout and
// fit_content) moves up and down under the view's rectangle when dragged, clipped to it. Taps on
// rows still reach them; a drag that starts on a row scrolls the list.
#pragma once

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"

namespace lumetta {

class node;

class scroll_view : public component_base<scroll_view>, public pointer_handler {
public:
    node* content = nullptr;  // the first child when unset
    // Units the content is moved up by: 0 shows its top; clamped to what the content can scroll.
    float scroll_units = 0.0f;

    void scroll_to_top() { scroll_units = 0.0f; }
    float max_scroll_units() const;
    // Lays the content out and places it at the scroll position, clamped.
    void apply();

    void on_press(const pointer_event&) override;
    void on_drag(const pointer_event&) override;
    void late_update() override { apply(); }
    // A list shown by a tap is arranged at once, not a frame later.
    void on_enable() override { apply(); }
    void remap(const reference_map& m) override { m.fix(content); }

private:
    node* content_node() const;
    float m_press_scroll = 0.0f;
};

// Scrolls the list that holds `control` (if any) just far enough that the control lies inside the
// list's view, as a finger dragging the list would; true when it is then inside.
bool scroll_into_view(node& control);

}  // namespace lumetta
