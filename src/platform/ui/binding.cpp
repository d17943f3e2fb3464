/*
 * Clears a control's old handlers, loads any state through silent setters and attaches the new
 * handler last. The live variants take one reading, pass it to the plain variant and then install
 * the reader. A missing control or reader ends the call before anything is touched.
 */
#include "platform/ui/binding.h"

#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace lumetta {

bool bind_button(button* b, std::function<void()> on_click) {
    if (!b) return false;
    b->clear_listeners();
    // An empty on_click still returns true but leaves the button without listeners, because
    // add_listener drops empty functions.
    b->add_listener(std::move(on_click));
    return true;
}

bool bind_slider(slider* s, std::optional<std::pair<float, float>> range, float value,
                 std::function<void(float)> on_change) {
    if (!s) return false;
    // Listeners go first: the range and value below must reach no handler, old or new.
    s->clear_listeners();
    s->follow(nullptr);
    if (range) s->set_range(range->first, range->second);
    s->set_value_silently(value);
    s->add_listener(std::move(on_change));
    return true;
}

bool bind_toggle(toggle* t, bool on, std::function<void(bool)> on_change) {
    if (!t) return false;
    t->on_changed = nullptr;
    t->follow = nullptr;
    t->set_on_silently(on);
    t->on_changed = std::move(on_change);
    return true;
}

bool bind_live_slider(slider* s, std::optional<std::pair<float, float>> range, std::function<float()> read,
                      std::function<void(float)> on_change) {
    if (!s || !read) return false;
    if (!bind_slider(s, range, read(), std::move(on_change))) return false;
    // This must follow bind_slider, which resets the reader with follow(nullptr) and would wipe
    // one installed earlier.
    s->follow(std::move(read));
    return true;
}

bool bind_live_toggle(toggle* t, std::function<bool()> read, std::function<void(bool)> on_change) {
    if (!t || !read) return false;
    if (!bind_toggle(t, read(), std::move(on_change))) return false;
    t->follow = std::move(read);
    return true;
}

}  // namespace lumetta
