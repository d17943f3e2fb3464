/*
 * Searches exhaustively for the best free rectangle beside the shown siblings and lays the box
 * there. place_now gathers obstacle_list, hands the bare areas to clear_place and writes the
 * result to the box's rect as offsets from the owner's corner. clear_place works on plain
 * rectangles and touches no nodes, whereas place_now may hide siblings and toggle the scrim. Only
 * the preferred size is remembered between calls; obstacles are gathered afresh each time.
 */
#include "platform/ui/clear_placement.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/ui/ui_root.h"

namespace lumetta {

namespace {

constexpr float eps = 1e-3f;

// Rectangles that share an edge do not overlap: one ending at x = 10 and one starting there give
// 10 < 9.999, which is false. Free rectangles border on blocks all the time, so eps matters here.
bool meets(const rect_area& a, const rect_area& b) {
    return a.x < b.x + b.w - eps && b.x < a.x + a.w - eps && a.y < b.y + b.h - eps && b.y < a.y + a.h - eps;
}

rect_area grown(const rect_area& a, float by) { return {a.x - by, a.y - by, a.w + 2.0f * by, a.h + 2.0f * by}; }

// The edges a largest free rectangle can have: the room's own and the obstacles' (grown by the gap).
std::vector<float> edges(float lo, float hi, const std::vector<rect_area>& blocks, bool x_axis) {
    // Sorted and without duplicates, so an index pair i < j spans a positive length. For 0..100, a
    // block at 30..50 yields 0, 30, 50, 100, while one at -5..40 adds only 40.
    std::vector<float> out{lo, hi};
    for (const rect_area& b : blocks)
        for (float e : {x_axis ? b.x : b.y, x_axis ? b.x + b.w : b.y + b.h})
            if (e > lo && e < hi) out.push_back(e);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool covers(const rect_area& outer, const rect_area& inner) {
    return outer.x <= inner.x + eps && outer.y <= inner.y + eps && outer.x + outer.w >= inner.x + inner.w - eps &&
           outer.y + outer.h >= inner.y + inner.h - eps;
}

}  // namespace

std::optional<rect_area> clear_place(const rect_area& room, const std::vector<rect_area>& obstacles, glm::vec2 preferred,
                                     glm::vec2 minimum, float gap) {
    // Shrinking the room and growing the obstacles builds the gap into the geometry, so the search
    // needs no gap term. Empty obstacles are skipped first, as growing would turn them into blocks
    // 2 * gap wide.
    const rect_area inner = grown(room, -gap);
    std::vector<rect_area> blocks;
    for (const rect_area& o : obstacles)
        if (o.w > 0.0f && o.h > 0.0f) blocks.push_back(grown(o, gap));
    const std::vector<float> xs = edges(inner.x, inner.x + inner.w, blocks, true);
    const std::vector<float> ys = edges(inner.y, inner.y + inner.h, blocks, false);
    const glm::vec2 middle = room.center();

    std::optional<rect_area> best;
    bool best_full = false;
    float best_area = 0.0f, best_distance = 0.0f;
    for (std::size_t x0 = 0; x0 < xs.size(); ++x0)
        for (std::size_t x1 = x0 + 1; x1 < xs.size(); ++x1)
            for (std::size_t y0 = 0; y0 < ys.size(); ++y0)
                for (std::size_t y1 = y0 + 1; y1 < ys.size(); ++y1) {
                    const rect_area free{xs[x0], ys[y0], xs[x1] - xs[x0], ys[y1] - ys[y0]};
                    const glm::vec2 size = glm::min(preferred, free.size());
                    if (size.x < minimum.x - eps || size.y < minimum.y - eps) continue;
                    // One overlap rejects the whole free rectangle; its clear part turns up under
                    // another pair of edges.
                    if (std::any_of(blocks.begin(), blocks.end(), [&](const rect_area& b) { return meets(free, b); }))
                        continue;
                    // With free x 40..100, width 50 and the middle at 50, the centre is clamped to
                    // 65..75 and becomes 65, so the box spans 40..90.
                    const glm::vec2 c = glm::clamp(middle, free.min() + size * 0.5f, free.max() - size * 0.5f);
                    const bool full = size.x >= preferred.x - eps && size.y >= preferred.y - eps;
                    const float area = size.x * size.y, distance = glm::length(c - middle);
                    // Full size beats any smaller candidate. Two full ones compare by distance,
                    // two smaller ones by area and then distance; ties within eps keep the earlier
                    // find.
                    const bool better = !best || (full != best_full ? full
                                                  : full             ? distance < best_distance - eps
                                                  : std::abs(area - best_area) > eps ? area > best_area
                                                                                     : distance < best_distance - eps);
                    if (!better) continue;
                    best = rect_area{c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
                    best_full = full;
                    best_area = area;
                    best_distance = distance;
                }
    return best;
}

std::vector<clear_placement::obstacle> clear_placement::obstacle_list() const {
    std::vector<obstacle> out;
    const node* parent = owner().parent();
    if (!parent) return out;
    const rect_area room = ui_area_units(*parent);
    for (const auto& sibling : parent->children()) {
        if (sibling.get() == &owner() || !sibling->active_in_hierarchy()) continue;
        const panel_order* order = sibling->get<panel_order>();
        // A sibling without a panel_order counts as layer 0.
        if ((order ? order->layer : 0) >= avoid_below_layer) continue;
        const rect_area a = ui_area_units(*sibling);
        if (!covers(a, room)) {
            out.push_back({a, sibling.get()});
            continue;
        }
        // Only direct children are examined, and one that covers the room itself is dropped. The
        // null panel marks areas that closing a sibling must not clear.
        for (const auto& child : sibling->children()) {
            if (!child->active_in_hierarchy() || !child->get<rect>()) continue;
            const rect_area c = ui_area_units(*child);
            if (!covers(c, room)) out.push_back({c, nullptr});
        }
    }
    return out;
}

std::vector<rect_area> clear_placement::obstacles() const {
    std::vector<rect_area> out;
    for (const obstacle& o : obstacle_list()) out.push_back(o.area);
    return out;
}

void clear_placement::place_now(bool may_close) {
    rect* r = box ? box->get<rect>() : nullptr;
    if (!r) return;
    // Taken once, before stretch below changes the rect; otherwise a shrunken size would become
    // the next frame's preference.
    if (m_preferred.x < 0.0f) m_preferred = r->size();
    const rect_area room = ui_area_units(owner());
    const glm::vec2 preferred = fill ? room.size() : m_preferred;
    // Under fill, an axis left at 0 demands the full room: 400 wide with gap 12 offers only 376,
    // so no spot is found.
    const glm::vec2 minimum(min_size.x > 0.0f ? min_size.x : preferred.x, min_size.y > 0.0f ? min_size.y : preferred.y);
    std::vector<obstacle> blocks = obstacle_list();
    const auto areas = [&] {
        std::vector<rect_area> a;
        for (const obstacle& o : blocks) a.push_back(o.area);
        return a;
    };
    std::optional<rect_area> spot = clear_place(room, areas(), preferred, minimum, gap);
    // The top-most panel in the way closes first, and only as many as it takes.
    if (!spot && may_close && owner().parent()) {
        const std::vector<node*> stack = panels_in_stacking_order(*owner().parent());
        for (auto it = stack.rbegin(); !spot && it != stack.rend(); ++it) {
            // Matches any listed sibling, whether or not hiding it frees enough room; those closed
            // stay closed even if no spot results.
            const bool in_way = std::any_of(blocks.begin(), blocks.end(), [&](const obstacle& o) { return o.panel == *it; });
            if (!in_way) continue;
            (*it)->set_active(false);
            blocks = obstacle_list();
            spot = clear_place(room, areas(), preferred, minimum, gap);
        }
    }
    rect_area at;
    if (spot) {
        at = *spot;
    } else {
        // A preferred width of 400 in a 300-wide room with gap 12 becomes 276; the outer max
        // prevents negative sizes.
        const glm::vec2 size = glm::max(glm::min(preferred, room.size() - glm::vec2(2.0f * gap)), glm::vec2(0.0f));
        const glm::vec2 c = room.center();
        at = {c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
    }
    // Corner offsets from the owner's bottom-left; the box's anchors sit there.
    r->stretch({0.0f, 0.0f}, {0.0f, 0.0f}, at.min() - room.min(), at.max() - room.min());
    // The scrim's state is wrong exactly when it equals having a spot, so set_active runs only on
    // a change.
    if (scrim && scrim->active_self() == spot.has_value()) scrim->set_active(!spot);
}

void clear_placement::remap(const reference_map& m) {
    m.fix(box);
    m.fix(scrim);
}

}  // namespace lumetta
