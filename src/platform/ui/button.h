// A push button: a click (press and release on it without dragging) runs its listeners in the order
// they were added. Its look is the image and label on its node or below; `pressed` drives the
// press highlight.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"

namespace lumetta {

class button : public component_base<button>, public pointer_handler {
public:
    bool interactable = true;

    void add_listener(std::function<void()> fn);
    void clear_listeners();
    std::size_t listener_count() const { return m_listeners.size(); }
    // Runs the listeners as a user's click would.
    void click();
    bool pressed() const { return m_pressed; }

    void on_press(const pointer_event&) override;
    void on_release(const pointer_event&) override;
    void on_click(const pointer_event&) override;
    bool takes_drag() const override { return false; }
    void on_disable() override { m_pressed = false; }

private:
    std::vector<std::function<void()>> m_listeners;
    bool m_pressed = false;
};

}  // namespace lumetta
