// The hub's references to panels are written from the panel's side: the hub's own kind does not
// know the panels' kinds. "hub" names the hub node.
#pragma once

#include "app/component_registry.h"
#include "core/sys.h"

namespace lumetta {

template <class T>
void link_hub(fields& f, T* panel, T* sys::*slot) {
    sys* hub = nullptr;
    f.component_ref("hub", hub, false);
    if (hub) hub->*slot = panel;
}

}  // namespace lumetta
