// Which joint a touch means: the ray through the touched point against the bones' volumes (a
// capsule from each joint to each of its children, a ball for a joint without any), the nearest
// volume along the ray winning. A bone's volume belongs to the joint that turns it. A touch on a
// joint's marker picks that joint before any volume.
#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace lumetta {

class girl_pose;

struct joint_hit {
    std::string joint;
    float distance = 0.0f;  // along the ray to the point nearest the bone, scene units
};

// The thickness of a joint's bone volume (metres), by the kind of joint its name says.
float bone_radius_m(const std::string& joint);
// How near its marker (the joint's own point) a touch must pass to mean that joint first.
float marker_pick_radius_m(const std::string& joint);

std::optional<joint_hit> pick_joint(const girl_pose& pose, const glm::vec3& origin, const glm::vec3& direction);

}  // namespace lumetta
