// An on/off switch. Panels set its state silently; its one change slot runs only when the user
// flips it (a click on it, or flip()). Drawn as a switch: a rounded track with a sliding thumb.
#pragma once

#include <functional>

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"

namespace lumetta {

class toggle : public component_base<toggle>, public pointer_handler {
public:
    bool interactable = true;
    // The one change slot: whoever binds the toggle replaces it.
    std::function<void(bool)> on_changed;

    // A live state the switch shows, read again every frame while it runs. Null: none.
    std::function<bool()> follow;
    void update() override {
        if (follow) m_on = follow();
    }
    // Shown at once with the live state, not one frame later when updates begin.
    void on_enable() override { update(); }

    bool is_on() const { return m_on; }
    void set_on_silently(bool on) { m_on = on; }
    // What a user's tap does: flips the state, then calls on_changed.
    void flip();

    void on_click(const pointer_event&) override { if (interactable) flip(); }
    bool takes_drag() const override { return false; }

private:
    bool m_on = false;
};

}  // namespace lumetta
