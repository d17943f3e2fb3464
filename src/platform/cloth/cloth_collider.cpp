/*
 * Turns a node's transform and a collider's local dimensions into a world-space cloth shape. Each
 * collider owns one link that points back to it from construction until destruction.
 */
#include "platform/cloth/cloth_collider.h"

#include <algorithm>

#include "platform/scene/node.h"

namespace lumetta {

cloth_collider::cloth_collider() : m_link(std::make_shared<cloth_collider_link>()) { m_link->collider = this; }

cloth_collider::cloth_collider(const cloth_collider& other)
    : component(other), m_link(std::make_shared<cloth_collider_link>()) {
    m_link->collider = this;
}

cloth_collider::~cloth_collider() { m_link->collider = nullptr; }

glm::mat4 cloth_collider::world(float& length_scale) const {
    const glm::mat4 m = owner().world_matrix();
    // A radius has no direction, so the largest axis scale is taken: scales 1, 2, 1 turn 0.05 into
    // 0.1.
    length_scale = std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
    return m;
}

cloth_shape sphere_cloth_collider::world_shape() const {
    float scale = 1.0f;
    const glm::mat4 m = world(scale);
    return cloth_shape::sphere(glm::vec3(m * glm::vec4(center, 1.0f)), radius_m * scale);
}

cloth_shape capsule_cloth_collider::world_shape() const {
    float scale = 1.0f;
    const glm::mat4 m = world(scale);
    return cloth_shape::capsule(glm::vec3(m * glm::vec4(start, 1.0f)), glm::vec3(m * glm::vec4(end, 1.0f)),
                                start_radius_m * scale, end_radius_m * scale);
}

}  // namespace lumetta
