/*
 * Turns three stored angles into one quaternion for the node.
 */
#include "core/bone_angle.h"

#include "platform/scene/node.h"

namespace lumetta {

// The rightmost factor acts first. With x = 90 alone, +Z turns to +Y.
glm::quat bone_angle::rotation_for(const glm::vec3& a) {
    const glm::quat qy = glm::angleAxis(glm::radians(a.y), glm::vec3(0, 1, 0));
    const glm::quat qx = glm::angleAxis(glm::radians(a.x), glm::vec3(-1, 0, 0));
    const glm::quat qz = glm::angleAxis(glm::radians(a.z), glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

void bone_angle::apply() { owner().set_local_rotation(rotation_for(m_angle)); }

void bone_angle::on_disable() {
    // Zeroed first, so apply writes the identity rotation.
    m_angle = glm::vec3(0.0f);
    apply();
}

}  // namespace lumetta
