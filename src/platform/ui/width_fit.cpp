/*
 * Fits the width to the smaller of the authored width and the parent's room, so the node widens
 * again when room returns.
 */
#include "platform/ui/width_fit.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/ui/rect.h"

namespace lumetta {

void width_fit::fit() {
    rect* r = owner().get<rect>();
    const node* parent = owner().parent();
    if (!r || !parent) return;
    // Captured once, before any narrowing; negative means not yet taken.
    if (m_authored < 0.0f) m_authored = r->size().x;
    const float room = std::max(0.0f, ui_area_units(*parent).w - margin_units);
    const float w = std::min(m_authored, room);
    if (std::abs(r->size().x - w) > 1e-3f) r->set_size({w, r->size().y});
}

}  // namespace lumetta
