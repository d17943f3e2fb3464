// A slider with a track and a knob over [min, max]. set_value clamps (and rounds with whole_numbers)
// and notifies the listeners when the stored value changes; set_value_silently clamps the same way
// and notifies no one. Pressing on the track moves the knob there; dragging moves it with the
// pointer; every value the user's pointer makes goes through set_value. Inside a scrolling list a
// slider takes only drags mostly along its track (a mostly vertical one scrolls the list, as a finger
// expects on a phone), and a press on the track moves the knob only once it is a tap or such a drag.
#pragma once

#include <functional>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"

namespace lumetta {

// Where the track runs from its minimum to its maximum.
enum class slider_direction { left_to_right, bottom_to_top, top_to_bottom };

class slider : public component_base<slider>, public pointer_handler {
public:
    bool whole_numbers = false;
    bool interactable = true;
    slider_direction direction = slider_direction::left_to_right;
    // A spring-return jog control (it goes back to this value when let go): drawn with a mark at the
    // rest value and filled from there to the knob, not from the minimum. NaN: an ordinary slider.
    float spring_rest = std::numeric_limits<float>::quiet_NaN();
    bool vertical() const { return direction != slider_direction::left_to_right; }

    float min_value() const { return m_min; }
    float max_value() const { return m_max; }
    float value() const { return m_value; }
    // 0..1 along the track.
    float normalized_value() const;

    // Keeps the value within the new range silently (a range change is not a user change).
    void set_range(float min, float max);
    void set_value(float v);
    void set_value_silently(float v);

    // A live value the slider shows: read again every frame while the slider runs, except while the
    // user holds it, and shown clamped into the range without telling anyone. Null: none.
    void follow(std::function<float()> read);
    void update() override;
    // A panel just shown must not show last time's value for the frame before its first update.
    void on_enable() override { update(); }

    void add_listener(std::function<void(float)> fn);
    void clear_listeners();
    std::size_t listener_count() const { return m_listeners.size(); }

    // The knob's centre in screen pixels, and the value a pointer at a screen point gives.
    glm::vec2 knob_screen_position() const;
    glm::vec2 screen_position_of(float value) const;
    float value_at(glm::vec2 screen_point) const;
    float knob_radius_px() const;
    bool dragging() const { return m_dragging; }

    void on_press(const pointer_event&) override;
    void on_drag(const pointer_event&) override;
    void on_release(const pointer_event&) override;
    void on_click(const pointer_event&) override;
    bool takes_drag_along(glm::vec2 motion) const override;
    void on_disable() override { m_dragging = false; }

private:
    float clamp_value(float v) const;
    float m_min = 0.0f;
    float m_max = 1.0f;
    float m_value = 0.0f;
    bool in_scrolling_list() const;
    bool m_dragging = false;
    bool m_jump_pending = false;  // pressed on the track in a list: the knob moves on a tap or drag
    glm::vec2 m_grab_offset{0.0f};
    std::vector<std::function<void(float)>> m_listeners;
    std::function<float()> m_follow;
};

}  // namespace lumetta
