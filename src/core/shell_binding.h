// What the shell panels share when they bind: finding a control of a kind by its path below a
// panel, and saying which one is missing when it is not there.
#pragma once

#include <string>

#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {

template <class T>
T* control_at(const node& panel, const char* path, const char* kind) {
    node* n = panel.find(path);
    T* c = n ? n->get<T>() : nullptr;
    if (!c) panel.scene().log().error("panel '" + panel.path() + "': no " + kind + " at '" + path + "'");
    return c;
}

}  // namespace lumetta
