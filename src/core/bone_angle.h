// Pins its node's local rotation to three stored angles after animation, every frame it runs.
// Yaw about up, then pitch about left (-X), then roll about forward: q = qY * qX * qZ.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class bone_angle : public component_base<bone_angle> {
public:
    glm::vec3 m_angle{0.0f};  // degrees; neither clamped nor wrapped

    static glm::quat rotation_for(const glm::vec3& angle_deg);
    void apply();

    void late_update() override { apply(); }
    // Stopping (switched off, hidden, destroyed) zeroes the angles and the rotation once.
    void on_disable() override;
};

}  // namespace lumetta
