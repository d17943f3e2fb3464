/*
 * Derives the UI's pixel scale and the stacking order of the root's children from the current
 * state of the scene. scale() rests on resolution(), which asks the engine's screen when there is
 * one. The order is worked out afresh on each call, so showing a panel leaves no stored list to
 * update.
 */
#include "platform/ui/ui_root.h"

#include <algorithm>
#include <cstdint>

#include "platform/engine.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/rect.h"

namespace lumetta {

// ---------------------------------------------------------------------------------------------
// ui_root and stacking
// ---------------------------------------------------------------------------------------------

glm::ivec2 ui_root::resolution() const {
    if (const engine* e = owner().scene().services()) return e->screen.resolution();
    return fallback_resolution;
}

float ui_root::scale() const {
    // A zero or negative reference height counts as 600, so the division stays defined. A screen
    // 1200 pixels high at 600 units gives 2 pixels per unit.
    const float h = reference_height_px > 0.0f ? reference_height_px : 600.0f;
    return static_cast<float>(std::max(1, resolution().y)) / h;
}

std::vector<node*> panels_in_stacking_order(const node& root_node) {
    struct entry {
        node* n;
        int layer;
        std::uint64_t serial;
        std::size_t index;
    };
    std::vector<entry> list;
    for (std::size_t i = 0; i < root_node.child_count(); ++i) {
        node* c = root_node.child(i);
        const panel_order* order = c->get<panel_order>();
        const rect* r = c->get<rect>();
        // A child without a rect sorts as serial 0.
        list.push_back({c, order ? order->layer : 0, r ? r->shown_serial() : 0, i});
    }
    std::stable_sort(list.begin(), list.end(), [](const entry& a, const entry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.serial != b.serial) return a.serial < b.serial;
        return a.index < b.index;
    });
    std::vector<node*> out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(e.n);
    return out;
}

}  // namespace lumetta
