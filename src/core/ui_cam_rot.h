// The look-around surface of the main view: dragging turns the player camera through its angle
// override; taps go on to the main view. It lies under the panels and covers the whole screen.
#pragma once

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"

namespace lumetta {

class camera;

// Whoever takes the taps the look-around surface does not turn into drags: the main view, which
// lives above the panels and so cannot be named here.
class tap_target {
public:
    virtual ~tap_target() = default;
    virtual void on_tap(const pointer_event& e) = 0;
};

// Whoever may take a drag before it turns the camera (pose mode grabbing a joint marker or a
// gizmo ring); it says so at the press.
class drag_grabber {
public:
    virtual ~drag_grabber() = default;
    virtual bool grab(const pointer_event& e) = 0;  // true: the drag that follows is its own
    virtual void drag_to(const pointer_event& e) = 0;
    virtual void let_go(const pointer_event& e) = 0;
};

class ui_cam_rot : public component_base<ui_cam_rot>, public pointer_handler {
public:
    camera* m_player_cam = nullptr;
    glm::vec2 m_start_position{0.0f};  // screen pixels, at the press that began the drag
    glm::vec3 m_cam_angle{0.0f};       // degrees, last applied to the camera's angle override
    glm::vec3 m_old_cam_angle{0.0f};   // degrees, the camera's angles at that press
    float m_angle_speed = 1.0f;        // degrees per pixel of drag
    component* m_ui_player = nullptr;  // the main view, a tap_target
    drag_grabber* m_grabber = nullptr;  // set by the grabber itself; null: every drag looks around

    // No wrapping: only the bounds.
    static float ClampAngle(float angle, float min, float max) {
        return angle < min ? min : angle > max ? max : angle;
    }

    // A press while another finger is down is ignored, so pinching never restarts a drag.
    void on_press(const pointer_event& e) override;
    // Measured from the press point, not from the previous event; pitch kept within +-60.
    void on_drag(const pointer_event& e) override;
    void on_release(const pointer_event& e) override;
    void on_click(const pointer_event& e) override;
    void remap(const reference_map& refs) override;

private:
    bool m_grabbed = false;
};

}  // namespace lumetta
