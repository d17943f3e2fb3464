/*
 * Resolves anchored rectangles by walking up the parents to a UI root or the screen, then coming
 * back down and applying each node's anchors and offsets. All layout happens in units; pixel
 * results are the unit area times the scale. Nothing is cached, so each query repeats the walk and
 * sees changes to any ancestor at once.
 */
#include "platform/ui/rect.h"

#include "platform/engine.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_root.h"

namespace lumetta {

namespace {
// Shared by every world: only the order matters, and everything runs on the main thread.
std::uint64_t g_shown_serial = 0;

glm::ivec2 screen_resolution(const node& n) {
    // Without engine services the fallback height of 600 makes the scale exactly 1.
    if (const engine* e = n.scene().services()) return e->screen.resolution();
    return {1067, 600};
}

rect_area child_area(const rect& r, const rect_area& parent) {
    // Anchors pick points inside the parent and offsets shift them: in an 800 x 600 parent,
    // anchors of 0.5 with offsets of -50 and 50 give a 100 x 100 area at (350, 250).
    const glm::vec2 lo = parent.min() + r.anchor_min * parent.size() + r.offset_min;
    const glm::vec2 hi = parent.min() + r.anchor_max * parent.size() + r.offset_max;
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Areas of UI nodes
// ---------------------------------------------------------------------------------------------

float ui_scale(const node& n) {
    if (const ui_root* root = n.get_in_parents<ui_root>()) return root->scale();
    return static_cast<float>(screen_resolution(n).y) / 600.0f;
}

rect_area ui_area_units(const node& n) {
    // A UI root ends the recursion with its full resolution in units; a rect on the same node is
    // not consulted.
    if (const ui_root* root = n.get<ui_root>()) {
        const glm::ivec2 res = root->resolution();
        const float s = root->scale();
        return {0.0f, 0.0f, static_cast<float>(res.x) / s, static_cast<float>(res.y) / s};
    }
    rect_area parent;
    // Recursion goes on only while the parent has a parent itself, so direct children of a
    // parentless node are measured against the screen.
    if (n.parent() && n.parent()->parent()) {
        parent = ui_area_units(*n.parent());
    } else {
        // Outside any UI root: the screen in 600-unit-high units.
        const glm::ivec2 res = screen_resolution(n);
        const float s = static_cast<float>(res.y) / 600.0f;
        parent = {0.0f, 0.0f, static_cast<float>(res.x) / s, 600.0f};
    }
    if (const rect* r = n.get<rect>()) return child_area(*r, parent);
    return parent;
}

rect_area ui_area_screen(const node& n) {
    const rect_area u = ui_area_units(n);
    const float s = ui_scale(n);
    return {u.x * s, u.y * s, u.w * s, u.h * s};
}

// ---------------------------------------------------------------------------------------------
// rect
// ---------------------------------------------------------------------------------------------

void rect::place(glm::vec2 anchor, glm::vec2 position_units, glm::vec2 size_units) {
    anchor_min = anchor_max = anchor;
    // With a centred pivot, position (100, 0) and size (80, 40), the offsets become (60, -20) and
    // (140, 20).
    offset_min = position_units - pivot * size_units;
    offset_max = offset_min + size_units;
}

void rect::stretch(glm::vec2 amin, glm::vec2 amax, glm::vec2 omin, glm::vec2 omax) {
    anchor_min = amin;
    anchor_max = amax;
    offset_min = omin;
    offset_max = omax;
}

glm::vec2 rect::size() const {
    // Stays zero for a node without a parent, whose size is then just the difference of its
    // offsets.
    glm::vec2 parent_size(0.0f);
    if (owner().parent()) parent_size = ui_area_units(*owner().parent()).size();
    return (anchor_max - anchor_min) * parent_size + offset_max - offset_min;
}

void rect::set_size(glm::vec2 size_units) {
    // The growth is split by the pivot so that this point stays put: 40 more units at pivot 0.25
    // move the low edge by -10 and the high edge by 30.
    const glm::vec2 grow = size_units - size();
    offset_min -= grow * pivot;
    offset_max += grow * (glm::vec2(1.0f) - pivot);
}

void rect::set_position(glm::vec2 position_units) {
    // Works from the offsets alone, so the parent's size plays no part; both offsets move equally,
    // which keeps the size.
    const glm::vec2 now = offset_min + (offset_max - offset_min) * pivot;
    const glm::vec2 move = position_units - now;
    offset_min += move;
    offset_max += move;
}

rect_area rect::screen_rect() const { return ui_area_screen(owner()); }

bool rect::contains(glm::vec2 screen_point) const { return screen_rect().contains(screen_point); }

glm::vec2 rect::screen_to_local(glm::vec2 screen_point) const {
    const rect_area u = ui_area_units(owner());
    // At scale 2, screen point (300, 160) is (150, 80) in units; against a pivot at (140, 70) the
    // result is (10, 10).
    return screen_point / scale() - (u.min() + pivot * u.size());
}

float rect::scale() const { return ui_scale(owner()); }

// Incremented before it is stored, so 0 remains the mark of a rect that was never enabled.
void rect::on_enable() { m_shown_serial = ++g_shown_serial; }

}  // namespace lumetta
