// Lets a simulated cloth collide with listed objects: once when it starts, hands the cloth every
// cloth collider found on each listed node and below it (shown nodes only), in list order; a node
// listed twice hands its colliders over twice. Unset entries are skipped.
#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace lumetta {

class mesh_cloth;
class node;

class add_cloth_collide : public component_base<add_cloth_collide> {
public:
    mesh_cloth* m_cloth = nullptr;
    std::vector<node*> m_objects;

    void start() override;
    void remap(const reference_map& refs) override;
};

}  // namespace lumetta
