/*
 * Collects the active children that have a rect, then places them by rewriting their anchors and
 * offsets, measured from the parent's top-left corner. Each branch also works out the extent its
 * children need, padding included. With fit_content that extent finally resizes the node's own
 * rect, whose area was read at the start.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/ui/rect.h"

namespace lumetta {

namespace {
// Puts a child at a fixed size below the parent's top-left corner (x right, y down from the top).
void place_from_top_left(rect& r, float x, float y_down, float w, float h) {
    // With both anchors on one point the size no longer depends on the parent. For y_down = 8 and
    // h = 40 the vertical offsets are -48 and -8.
    r.anchor_min = r.anchor_max = glm::vec2(0.0f, 1.0f);
    r.offset_min = {x, -(y_down + h)};
    r.offset_max = {x + w, -y_down};
}
}  // namespace

void layout::layout_now() {
    node& self = owner();
    const rect_area area = ui_area_units(self);
    const float pad_l = padding.x, pad_r = padding.y, pad_t = padding.z, pad_b = padding.w;
    std::vector<rect*> items;
    for (const auto& c : self.children())
        if (c->active_self())
            if (rect* r = c->get<rect>()) items.push_back(r);

    float extent = 0.0f;  // along the list, padding included
    if (kind == layout_kind::vertical) {
        float y = pad_t;
        for (rect* r : items) {
            // Read before placing, which overwrites the anchors and offsets that the size comes
            // from.
            const glm::vec2 size = r->size();
            const float w = stretch_cross ? std::max(0.0f, area.w - pad_l - pad_r) : size.x;
            place_from_top_left(*r, pad_l, y, w, size.y);
            y += size.y + spacing;
        }
        // The loop adds a spacing after the last child too, so one is taken back: three children
        // of 40 with spacing and padding 8 reach 152, less 8, plus 8.
        extent = (items.empty() ? y : y - spacing) + pad_b;
    } else if (kind == layout_kind::horizontal) {
        float x = pad_l;
        for (rect* r : items) {
            const glm::vec2 size = r->size();
            const float h = stretch_cross ? std::max(0.0f, area.h - pad_t - pad_b) : size.y;
            place_from_top_left(*r, x, pad_t, size.x, h);
            x += size.x + spacing;
        }
        extent = (items.empty() ? x : x - spacing) + pad_r;
    } else {
        const float inner = std::max(0.0f, area.w - pad_l - pad_r);
        // n cells have only n - 1 gaps, hence the extra spacing: an inner width of 424 with cells
        // of 100 and spacing 8 gives 432 / 108 = 4 columns.
        const int columns = std::max(1, static_cast<int>(std::floor((inner + spacing) / std::max(1.0f, cell_size.x + spacing))));
        // Rounds up: 9 items in 4 columns take 3 rows, and no items take none.
        const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
            place_from_top_left(*items[i], pad_l + col * (cell_size.x + spacing), pad_t + row * (cell_size.y + spacing),
                                cell_size.x, cell_size.y);
        }
        extent = pad_t + rows * cell_size.y + std::max(0, rows - 1) * spacing + pad_b;
    }

    if (!fit_content) return;
    if (rect* own = self.get<rect>()) {
        // Lists grow downward from their top edge, rows to the right from their left edge.
        if (kind == layout_kind::horizontal) own->offset_max.x += extent - area.w;
        else own->offset_min.y -= extent - area.h;
    }
}

}  // namespace lumetta
