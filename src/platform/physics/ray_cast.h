// Rays into the colliders of a world: the nearest running collider a ray enters.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/render_components.h"

namespace lumetta {

class collider;
class node;
class world;

namespace physics {

struct hit {
    lumetta::collider* collider = nullptr;
    lumetta::node* node = nullptr;  // the collider's node; its tag is the collider's tag
    glm::vec3 point{0.0f};
    float distance = 0.0f;  // along the ray, in scene units
};

constexpr float unlimited = std::numeric_limits<float>::infinity();

// The nearest hit within max_distance of the ray's origin; on equal distances the collider met
// first in scene order wins. A ray whose direction is not a usable vector hits nothing.
std::optional<hit> ray_cast(world& w, const ray& r, float max_distance = unlimited);

// Every running collider of the live scene, in scene order (templates never count).
std::vector<collider*> active_colliders(world& w);

}  // namespace physics
}  // namespace lumetta
