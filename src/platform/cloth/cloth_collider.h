// A solid on a scene node that cloth collides with; its shape follows the node. Cloths hold a
// collider through its link, which the collider empties when it goes, so a cloth that outlives a
// collider drops it instead of following a dangling pointer.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "platform/cloth/cloth_shape.h"
#include "platform/scene/component.h"

namespace lumetta {

class cloth_collider;

struct cloth_collider_link {
    cloth_collider* collider = nullptr;
};

class cloth_collider : public component {
public:
    cloth_collider();
    // A copy is a new collider with a link of its own.
    cloth_collider(const cloth_collider& other);
    ~cloth_collider() override;

    // The shape in world space as the node stands now.
    virtual cloth_shape world_shape() const = 0;
    std::shared_ptr<const cloth_collider_link> link() const { return m_link; }

protected:
    // The node's world matrix, and the factor a node-local length grows by (its largest axis scale).
    glm::mat4 world(float& length_scale) const;

private:
    std::shared_ptr<cloth_collider_link> m_link;
};

// A ball around a node-local centre.
class sphere_cloth_collider : public component_base<sphere_cloth_collider, cloth_collider> {
public:
    glm::vec3 center{0.0f};
    float radius_m = 0.05f;

    cloth_shape world_shape() const override;
};

// A capsule between two node-local points, its radius tapering from start to end (a thigh that is
// thicker at the hip than at the knee). By default it hangs down from the node, as a limb from its joint.
class capsule_cloth_collider : public component_base<capsule_cloth_collider, cloth_collider> {
public:
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f, -0.3f, 0.0f};
    float start_radius_m = 0.05f;
    float end_radius_m = 0.05f;

    cloth_shape world_shape() const override;
};

}  // namespace lumetta
