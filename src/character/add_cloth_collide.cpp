/*
 * Walks the listed objects once at start, gathers the colliders of each into a shared vector and
 * passes them on to the cloth one by one.
 */
#include "character/add_cloth_collide.h"

#include "platform/cloth/cloth_collider.h"
#include "platform/cloth/mesh_cloth.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {

void add_cloth_collide::start() {
    if (!m_cloth) {
        if (!m_objects.empty()) scene().log().error("add_cloth_collide on '" + owner().path() + "': no cloth to add colliders to");
        return;
    }
    std::vector<cloth_collider*> found;
    for (node* object : m_objects) {
        if (!object) continue;
        // Emptied for each object, so the loop below meets no collider of an earlier one even if
        // the lookup appends.
        found.clear();
        object->get_all_in_children<cloth_collider>(found);
        for (cloth_collider* c : found) {
            scene().log().info(c->owner().name());
            m_cloth->add_collider(*c);
        }
    }
}

void add_cloth_collide::remap(const reference_map& refs) {
    refs.fix(m_cloth);
    for (node*& object : m_objects)
        if (object) refs.fix(object);
}

}  // namespace lumetta
