// Pose mode's drags on the figure, taken from the look-around surface at the press: a ring of the
// selected joint's gizmo turns the joint about that ring's axis; the marker of a hand, a foot or
// the head reaches for the finger (two-bone reach, aim), the hips marker moves the hips. The
// target moves in the plane facing the camera through where the marker was grabbed.
#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/ui_cam_rot.h"
#include "platform/scene/component.h"

namespace lumetta {

class camera;
class girl_pose;
class ui_pose;

class pose_drag : public component_base<pose_drag>, public drag_grabber {
public:
    // How near (a fraction of the screen's height) a press must land to grab a ring or a marker.
    static constexpr float ring_reach = 0.025f;
    static constexpr float marker_reach = 0.045f;
    // The middle of a selected hand, foot or head that reaches rather than turns: a finger's
    // width across (about 7 mm on a phone whose screen is some 68 mm high; the engine knows no
    // density, so a share of the screen's height), or half the rings' radius when they are larger.
    static constexpr float reach_core = 0.052f;

    void start() override;
    bool grab(const pointer_event& e) override;
    void drag_to(const pointer_event& e) override;
    void let_go(const pointer_event& e) override;

private:
    glm::vec2 to_screen(const camera& cam, const glm::vec3& p) const;
    glm::ivec2 resolution() const;

    enum class kind { none, ring, reach } m_kind = kind::none;
    std::string m_joint;
    glm::vec3 m_axis{0.0f};          // ring: the world axis the joint turns about
    glm::quat m_grabbed_rotation{1, 0, 0, 0};
    glm::vec2 m_centre{0.0f};        // ring: the joint on screen
    float m_start_angle = 0.0f;      // ring: the pointer's angle about the centre at the press
    float m_screen_sign = 1.0f;      // ring: how a turn on screen maps onto a turn about the axis
    float m_depth = 0.0f;            // reach: the grabbed marker's distance along the view
};

}  // namespace lumetta
