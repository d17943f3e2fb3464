// Hand shapes: the named presets and the finger joint angles a set of curls gives one hand.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "character/pose_state.h"

namespace lumetta {

class hand_shape {
public:
    // relaxed, fist, open, point, grip, pinch, in the order a hand panel lists them.
    static const std::vector<std::string>& preset_names();
    static std::optional<finger_curls> preset(const std::string& name);
    static const char* finger_name(int finger);  // thumb, index, middle, ring, pinky
    static std::string side_suffix(hand_side side) { return side == hand_side::left ? "_L" : "_R"; }
    // (joint name, local Euler angles) of both joints of every finger of that hand.
    static std::vector<std::pair<std::string, glm::vec3>> finger_angles(hand_side side, const finger_curls& curls);
    static bool is_finger_joint(const std::string& joint, hand_side side);
};

}  // namespace lumetta
