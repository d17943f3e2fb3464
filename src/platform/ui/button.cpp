#include "platform/ui/button.h"

namespace lumetta {

void button::add_listener(std::function<void()> fn) {
    if (fn) m_listeners.push_back(std::move(fn));
}

void button::clear_listeners() { m_listeners.clear(); }

void button::click() {
    // A listener may rebind this very button; run the ones that were attached when the click came.
    const auto listeners = m_listeners;
    for (const auto& fn : listeners) fn();
}

void button::on_press(const pointer_event&) { m_pressed = interactable; }

void button::on_release(const pointer_event&) { m_pressed = false; }

void button::on_click(const pointer_event&) {
    if (interactable) click();
}

}  // namespace lumetta
