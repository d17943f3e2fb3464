// A reference to a component that is safe to keep: it finds the component again through its node's
// id each time, so once the node is destroyed (or about to be) it reads as null instead of dangling.
// Handlers and live displays that outlive the moment they were bound hold these.
#pragma once

#include <cstdint>

#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {

template <class T>
class live_ref {
public:
    live_ref() = default;
    explicit live_ref(const T* c) : m_world(c ? &c->owner().scene() : nullptr), m_node(c ? c->owner().id() : 0) {}

    T* get() const {
        node* n = m_world && m_node ? m_world->find_node(m_node) : nullptr;
        return n && !n->destroy_pending() ? n->template get<T>() : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }

private:
    world* m_world = nullptr;
    std::uint64_t m_node = 0;
};

}  // namespace lumetta
