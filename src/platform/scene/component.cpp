/*
 * Records copied components under their whole-object address, and starts or stops a component when
 * its own enabled flag changes; node::refresh_running does the same for a subtree.
 */
#include "platform/scene/component.h"

#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {

void reference_map::add(const component* from, component* to) {
    m_objects[dynamic_cast<const void*>(from)] = dynamic_cast<void*>(to);
}

world& component::scene() const { return m_node->scene(); }

void component::set_enabled(bool on) {
    m_enabled = on;
    // Unattached, only the flag is kept; node::attach applies it later.
    if (!m_node) return;
    const bool should = on && m_node->active_in_hierarchy() && !m_node->destroy_pending();
    if (should && !m_running) {
        m_running = true;
        if (!m_started) m_node->scene().queue_start(this);
        on_enable();
    } else if (!should && m_running) {
        m_running = false;
        on_disable();
    }
}

}  // namespace lumetta
