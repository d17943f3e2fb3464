// What a component implements to receive pointer input from the UI event system: a press on its
// node, drags while the pointer stays down, the release, and a click (press and release on the same
// target without a drag). Positions are current-resolution pixels, origin bottom-left, y up.
#pragma once

#include <glm/glm.hpp>

namespace lumetta {

struct pointer_event {
    glm::vec2 position{0.0f};        // where the pointer is now
    glm::vec2 press_position{0.0f};  // where it went down
    int touch_count = 1;             // fingers on the screen, this one included
};

class pointer_handler {
public:
    virtual ~pointer_handler() = default;
    virtual void on_press(const pointer_event&) {}
    virtual void on_drag(const pointer_event&) {}
    virtual void on_release(const pointer_event&) {}
    virtual void on_click(const pointer_event&) {}
    // False for tap-only controls (buttons, toggles): once the pointer moves past the click slop the
    // drag goes to the nearest ancestor that takes drags (a scroll view), and this one only gets
    // its release.
    virtual bool takes_drag() const { return true; }
    // Asked once the pointer has moved past the click slop, with that motion (pixels, y up): a
    // handler may take only drags along its own axis and leave the rest to an ancestor (a slider in a
    // list leaves a mostly vertical drag to the list, which scrolls).
    virtual bool takes_drag_along(glm::vec2 /*motion*/) const { return takes_drag(); }
};

}  // namespace lumetta
