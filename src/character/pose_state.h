// Everything a person posed by hand on one figure, as a plain value: the joints' absolute local
// rotations that replace the pose clip's, the hand shapes and the hips offset. Two states are
// equal only when every number is bit for bit the same, so an edit history can compare them.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace lumetta {

// Curl of thumb, index, middle, ring and pinky: 0 straight, 1 curled into the palm.
using finger_curls = std::array<float, 5>;

enum class hand_side { left = 0, right = 1 };

struct pose_state {
    // Node Euler angles in degrees (q = qY(y) * qX(x) * qZ(z)) by joint name.
    std::map<std::string, glm::vec3> joints;
    // Per hand (left, right); unset: the fingers follow the clip and the joint edits.
    std::array<std::optional<finger_curls>, 2> hands;
    // Added to the clip's hips position, in the hips' parent space (metres).
    glm::vec3 hips_offset{0.0f};

    bool empty() const {
        return joints.empty() && !hands[0] && !hands[1] && hips_offset == glm::vec3(0.0f);
    }
    bool operator==(const pose_state&) const = default;
};

}  // namespace lumetta
