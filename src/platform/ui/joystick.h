// An on-screen joystick: dragging the knob gives a 2D direction, each component -1..1, the length
// at most 1 (knob at the rim). On release the direction returns to zero at once and the knob
// springs back to the centre.
#pragma once

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"

namespace lumetta {

class joystick : public component_base<joystick>, public pointer_handler {
public:
    // Knob travel as a fraction of the half-size of the rectangle.
    float travel = 0.7f;
    // Directions shorter than this read as zero, so a resting finger does not creep.
    float dead_zone = 0.08f;

    glm::vec2 direction() const { return m_direction; }
    bool held() const { return m_held; }
    // Offset of the knob from the centre in screen pixels (eased back after release), for drawing.
    glm::vec2 knob_offset_px() const;

    void on_press(const pointer_event& e) override { m_held = true; follow(e.position); }
    void on_drag(const pointer_event& e) override { follow(e.position); }
    void on_release(const pointer_event&) override;
    void on_disable() override;
    void update() override;  // eases the knob back

private:
    void follow(glm::vec2 p);
    glm::vec2 m_direction{0.0f};
    glm::vec2 m_knob{0.0f};  // -1..1 of the travel, what is drawn
    bool m_held = false;
};

}  // namespace lumetta
