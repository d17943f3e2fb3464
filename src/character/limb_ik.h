// The maths of reaching: the bend of a hinge joint that puts a two-bone chain's end at a given
// distance, and the yaw and pitch that point a joint's forward axis along a direction.
// Pure functions on local frames; the figure's pose component applies them to its joints.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace lumetta {

struct hinge_chain {
    glm::vec3 mid_offset;   // the middle joint's position in the upper joint's frame
    glm::vec3 end_offset;   // the end joint's position in the middle joint's frame
    glm::vec3 mid_euler;    // the middle joint's current local Euler angles (degrees)
    float min_x_deg = -180.0f;
    float max_x_deg = 180.0f;
};

// The middle joint's x angle (degrees, within [min_x, max_x]) that brings the end joint closest
// to `distance` from the upper joint, keeping the middle joint's y and z. Out of reach it gives
// the straightest (or most folded) bend the range allows; of two equal answers the one nearer the
// current angle.
float hinge_bend_for_distance(const hinge_chain& chain, float distance);

// Distance from the upper joint to the end joint for a middle joint x angle.
float hinge_reach(const hinge_chain& chain, float x_deg);

// The shortest rotation taking direction `from` onto direction `to` (identity for null vectors).
glm::quat rotation_between(const glm::vec3& from, const glm::vec3& to);

// Local Euler angles (x pitch, y yaw, z = 0) that turn a joint whose forward axis is +z
// (forward_sign 1) or -z (-1) to look along `direction`, given in its parent's frame.
glm::vec3 look_euler(const glm::vec3& direction, float forward_sign);

}  // namespace lumetta
