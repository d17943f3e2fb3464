#include "character/hand_shape.h"

#include <algorithm>
#include <array>

namespace lumetta {

namespace {
struct named_preset {
    const char* name;
    finger_curls curls;  // thumb, index, middle, ring, pinky
};
// The fingers fold a little more towards the pinky side, as a relaxed hand does.
constexpr std::array<named_preset, 6> presets{{
    {"relaxed", {0.15f, 0.2f, 0.25f, 0.3f, 0.35f}},
    {"fist", {0.85f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {"open", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"point", {0.75f, 0.0f, 1.0f, 1.0f, 1.0f}},
    {"grip", {0.5f, 0.6f, 0.6f, 0.6f, 0.6f}},
    {"pinch", {0.6f, 0.55f, 0.15f, 0.2f, 0.25f}},
}};
constexpr std::array<const char*, 5> fingers{"thumb", "index", "middle", "ring", "pinky"};
}  // namespace

const std::vector<std::string>& hand_shape::preset_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& p : presets) out.emplace_back(p.name);
        return out;
    }();
    return names;
}

std::optional<finger_curls> hand_shape::preset(const std::string& name) {
    for (const auto& p : presets)
        if (name == p.name) return p.curls;
    return std::nullopt;
}

const char* hand_shape::finger_name(int finger) {
    return finger >= 0 && finger < 5 ? fingers[static_cast<std::size_t>(finger)] : "";
}

std::vector<std::pair<std::string, glm::vec3>> hand_shape::finger_angles(hand_side side, const finger_curls& curls) {
    // Fingers fold about the joints' z towards the palm, which faces the body: +z on the right
    // hand, -z on the left (the hands mirror each other: x kept, y and z negated).
    const float s = side == hand_side::right ? 1.0f : -1.0f;
    const std::string suffix = side_suffix(side);
    std::vector<std::pair<std::string, glm::vec3>> out;
    out.reserve(10);
    const float thumb = std::clamp(curls[0], 0.0f, 1.0f);
    // The thumb swings towards the fingers and in front of the palm, then its tip folds.
    out.emplace_back("thumb_1" + suffix, glm::vec3(-45.0f * thumb, -s * 30.0f * thumb, s * 10.0f * thumb));
    out.emplace_back("thumb_2" + suffix, glm::vec3(0.0f, 0.0f, s * 60.0f * thumb));
    for (int f = 1; f < 5; ++f) {
        const float c = std::clamp(curls[static_cast<std::size_t>(f)], 0.0f, 1.0f);
        const std::string name = fingers[static_cast<std::size_t>(f)];
        out.emplace_back(name + "_1" + suffix, glm::vec3(0.0f, 0.0f, s * 90.0f * c));
        out.emplace_back(name + "_2" + suffix, glm::vec3(0.0f, 0.0f, s * 105.0f * c));
    }
    return out;
}

bool hand_shape::is_finger_joint(const std::string& joint, hand_side side) {
    const std::string suffix = side_suffix(side);
    if (joint.size() < suffix.size() || joint.compare(joint.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (const char* f : fingers)
        if (joint.rfind(std::string(f) + "_", 0) == 0) return true;
    return false;
}

}  // namespace lumetta
