// A shape on a scene node that rays and the character controller can meet. The node's tag is the
// collider's tag, and only running colliders (enabled, node active in the hierarchy, not being
// destroyed) take part. Shapes live in the node's local space, so the node's scale stretches them.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/scene/render_components.h"

namespace lumetta {

// An axis-aligned box in world space.
struct world_bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

class collider : public component {
public:
    glm::vec3 center{0.0f};  // offset of the shape in the node's local space

    // Distance along a world ray (unit direction) to where it enters the shape, or nothing when it
    // misses. A ray that starts inside the shape does not hit it: a camera standing inside a
    // light's pick sphere must still be able to pick what lies beyond.
    std::optional<float> intersect(const ray& r) const;
    // The shape's world-space box, enclosing it however the node is turned.
    virtual world_bounds bounds() const = 0;

protected:
    // The ray in the node's local space: origin and an unnormalised direction, so that a
    // parameter t along it is also the world distance along the world ray.
    virtual std::optional<float> intersect_local(const glm::vec3& origin, const glm::vec3& direction) const = 0;
};

class sphere_collider : public component_base<sphere_collider, collider> {
public:
    float radius_m = 0.5f;
    world_bounds bounds() const override;

protected:
    std::optional<float> intersect_local(const glm::vec3& origin, const glm::vec3& direction) const override;
};

class box_collider : public component_base<box_collider, collider> {
public:
    glm::vec3 size_m{1.0f};  // full edge lengths
    world_bounds bounds() const override;

protected:
    std::optional<float> intersect_local(const glm::vec3& origin, const glm::vec3& direction) const override;
};

}  // namespace lumetta
