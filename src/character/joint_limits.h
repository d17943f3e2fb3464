// How far each joint may turn: a range per node Euler angle (q = qY(y) * qX(x) * qZ(z), degrees)
// for every joint name, read from the shipped table and shared by every model. Elbows and knees
// get one-sided ranges so they bend only the way bodies do.
#pragma once

#include <map>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace lumetta {

struct angle_range {
    glm::vec3 min_deg{-180.0f};
    glm::vec3 max_deg{180.0f};
};

class joint_limits {
public:
    // Reads the table ({"joints": {NAME: {"x": [min, max], "y": [...], "z": [...]}}}); false with
    // a reason (and an empty table) when it does not parse or a range is not min <= max.
    bool parse(const std::string& json_text, std::string& error);

    bool has(const std::string& joint) const { return m_ranges.count(joint) != 0; }
    // Joints missing from the table turn freely.
    angle_range range(const std::string& joint) const;
    glm::vec3 clamp(const std::string& joint, const glm::vec3& euler_deg) const;
    // A rotation as Euler angles within the joint's range: of the two Euler triples that give the
    // same rotation, the one that needs the smaller correction, then clamped.
    glm::vec3 euler_within(const std::string& joint, const glm::quat& q) const;
    bool within(const std::string& joint, const glm::vec3& euler_deg, float tolerance_deg = 1e-3f) const;
    // How far (degrees, summed over the axes) the rotation lies outside the joint's range; 0 inside.
    float excess(const std::string& joint, const glm::quat& q) const;
    const std::map<std::string, angle_range>& ranges() const { return m_ranges; }

private:
    std::map<std::string, angle_range> m_ranges;
};

}  // namespace lumetta
