// Marks the node that holds the whole user interface: it fills the screen's current resolution and
// sets the unit the UI is laid out in (reference_height_px units make the screen's height). Its
// children are the panels and dialogs; see panel_order for how they stack.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class ui_root : public component_base<ui_root> {
public:
    float reference_height_px = 600.0f;
    // Used when the world has no engine services (bare test worlds).
    glm::ivec2 fallback_resolution{1067, 600};

    glm::ivec2 resolution() const;
    float scale() const;  // pixels per unit
};

// Stacking of the UI root's children: a higher layer is above every lower one (dialogs use
// dialog_layer); within a layer the most recently shown is on top. A child without one is layer 0.
class panel_order : public component_base<panel_order> {
public:
    static constexpr int dialog_layer = 100;
    int layer = 0;
};

class node;

// The children of a UI root's node in the order they stack, bottom first (hidden ones included).
std::vector<node*> panels_in_stacking_order(const node& root_node);

}  // namespace lumetta
