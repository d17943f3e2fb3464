#include "character/joint_pick.h"

#include <algorithm>
#include <cmath>

#include "character/girl_pose.h"
#include "platform/scene/node.h"

namespace lumetta {

namespace {
struct radius_rule {
    const char* prefix;
    float radius_m;
};
// Generous for a finger on a phone, yet thinner than the limbs around them so a hand stays a hand.
constexpr radius_rule radii[] = {
    {"hips", 0.12f},     {"spine", 0.11f},  {"chest", 0.12f},    {"neck", 0.05f},  {"head", 0.10f},
    {"jaw", 0.04f},      {"eye", 0.018f},   {"shoulder", 0.05f}, {"upper_arm", 0.05f}, {"lower_arm", 0.045f},
    {"hand", 0.04f},     {"thigh", 0.08f},  {"shin", 0.06f},     {"foot", 0.05f},  {"toe", 0.035f},
    {"thumb", 0.014f},   {"index", 0.012f}, {"middle", 0.012f},  {"ring", 0.012f}, {"pinky", 0.011f},
};

// Ray parameter t and segment parameter s of the closest points, and their distance.
float closest(const glm::vec3& o, const glm::vec3& d, const glm::vec3& a, const glm::vec3& b, float& t) {
    const glm::vec3 u = b - a;
    const glm::vec3 w = o - a;
    const float uu = glm::dot(u, u), ud = glm::dot(u, d), uw = glm::dot(u, w), dw = glm::dot(d, w);
    const float denom = uu - ud * ud;  // d is unit length
    float s = uu < 1e-12f ? 0.0f : (denom > 1e-9f ? (uw - ud * dw) / denom : 0.0f);
    s = std::clamp(s, 0.0f, 1.0f);
    const glm::vec3 p = a + u * s;
    t = std::max(0.0f, glm::dot(p - o, d));
    return glm::length(o + d * t - p);
}
}  // namespace

float marker_pick_radius_m(const std::string& joint) { return std::min(0.035f, bone_radius_m(joint) * 0.8f); }

float bone_radius_m(const std::string& joint) {
    for (const auto& r : radii)
        if (joint.rfind(r.prefix, 0) == 0) return r.radius_m;
    return 0.03f;
}

std::optional<joint_hit> pick_joint(const girl_pose& pose, const glm::vec3& origin, const glm::vec3& direction) {
    const glm::vec3 d = glm::normalize(direction);
    // A touch on a joint's marker means that joint, though its parent's bone ends there too.
    std::optional<joint_hit> marker;
    for (const auto& name : pose.joint_names()) {
        const glm::vec3 p = pose.joint(name)->world_position();
        float t = 0.0f;
        if (closest(origin, d, p, p, t) > marker_pick_radius_m(name)) continue;
        if (!marker || t < marker->distance - marker_pick_radius_m(name)) marker = joint_hit{name, t};
    }
    if (marker) return marker;
    std::optional<joint_hit> best;
    const auto consider = [&](const std::string& name, const glm::vec3& a, const glm::vec3& b) {
        float t = 0.0f;
        if (closest(origin, d, a, b, t) > bone_radius_m(name)) return;
        if (!best || t < best->distance) best = joint_hit{name, t};
    };
    for (const auto& name : pose.joint_names()) {
        const node* j = pose.joint(name);
        const glm::vec3 a = j->world_position();
        bool has_child = false;
        if (name == "head") {
            // The eyes and jaw sit inside the head: its volume runs from its joint up to the crown.
            consider(name, a, a + j->world_rotation() * glm::vec3(0.0f, 0.16f, 0.0f));
            continue;
        }
        for (const auto& c : j->children()) {
            if (!pose.has_joint(c->name())) continue;
            has_child = true;
            consider(name, a, c->world_position());
        }
        if (!has_child) consider(name, a, a);
    }
    return best;
}

}  // namespace lumetta
