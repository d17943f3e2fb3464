// The look-around surface of the main view: dragging turns the player camera through its angle
// override; taps go on to the main view.
#pragma once

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class camera;
class ui_player;

class ui_cam_rot : public component_base<ui_cam_rot> {
public:
    camera* m_player_cam = nullptr;
    glm::vec2 m_start_position{0.0f};
    glm::vec3 m_cam_angle{0.0f};
    glm::vec3 m_old_cam_angle{0.0f};
    float m_angle_speed = 1.0f;  // degrees per pixel of drag
    ui_player* m_ui_player = nullptr;

    static float ClampAngle(float angle, float min, float max) {
        return angle < min ? min : angle > max ? max : angle;
    }
};

}  // namespace lumetta
