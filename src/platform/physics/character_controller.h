// Walks its node over the ground: a vertical capsule whose bottom is the node's origin. It stands
// on an endless floor plane and on the tops of box colliders, climbs boxes up to step_offset_m,
// slides along boxes taller than that, and falls under its own gravity. Sphere colliders are pick
// targets (lights) and never block it. Its own subtree's colliders are not obstacles.
#pragma once

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class character_controller : public component_base<character_controller> {
public:
    float radius_m = 0.3f;
    float height_m = 1.6f;
    float step_offset_m = 0.3f;
    float gravity_m_s2 = 9.81f;
    bool floor_plane = true;  // an endless floor at floor_y_m that nothing passes below
    float floor_y_m = 0.0f;

    // Moves the node by this frame's share (the world's frame time step) of a velocity in units
    // per second; the vertical part is ignored and gravity applies instead. Call it once per
    // frame from an update. A non-finite velocity moves nothing horizontally.
    void simple_move(glm::vec3 velocity_per_s);

    bool is_grounded() const { return m_grounded; }
    // What the last move really did, in units per second (after walls, ground and gravity).
    glm::vec3 velocity() const { return m_velocity; }

private:
    float m_fall_speed_m_s = 0.0f;
    bool m_grounded = false;
    glm::vec3 m_velocity{0.0f};
};

}  // namespace lumetta
