// Geometry of the shown panels for layout tests, in units of the UI root: what a person sees of
// them (painted images and controls) and plain rectangle relations.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/scene/node.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/rect.h"

namespace lumetta::testing::panel_geometry {

inline bool meets(const rect_area& a, const rect_area& b) {
    constexpr float e = 0.01f;
    return a.x < b.x + b.w - e && b.x < a.x + a.w - e && a.y < b.y + b.h - e && b.y < a.y + a.h - e;
}

inline bool inside(const rect_area& outer, const rect_area& a) {
    constexpr float e = 0.01f;
    return a.x >= outer.x - e && a.y >= outer.y - e && a.x + a.w <= outer.x + outer.w + e &&
           a.y + a.h <= outer.y + outer.h + e;
}

inline bool is_within(const node* n, const node& ancestor) {
    for (; n; n = n->parent())
        if (n == &ancestor) return true;
    return false;
}

inline std::string text(const rect_area& a) {
    return "(" + std::to_string(a.x) + ", " + std::to_string(a.y) + ", " + std::to_string(a.w) + " x " +
           std::to_string(a.h) + ")";
}

// What a person sees of the shown panels, in units: every painted image or control below `top`
// (a panel node), cut to the panel's own area (a scroll list runs on below its panel, unseen). A
// node filling the screen (the look-around surface, a view) is not something to keep clear of.
inline void seen(const node& n, const rect_area& clip, const rect_area& screen, std::vector<std::pair<std::string, rect_area>>& out) {
    if (!n.active_in_hierarchy()) return;
    const rect_area a = ui_area_units(n);
    const image* img = n.get<image>();
    bool control = false;
    for (const auto& c : n.components()) control = control || dynamic_cast<const pointer_handler*>(c.get());
    if (((img && img->color.a > 0.0f) || control) && !inside(a, screen)) {
        const glm::vec2 lo = glm::max(a.min(), clip.min()), hi = glm::min(a.max(), clip.max());
        if (hi.x > lo.x && hi.y > lo.y) out.push_back({n.path(), {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}});
    }
    for (const auto& c : n.children()) seen(*c, clip, screen, out);
}

}  // namespace lumetta::testing::panel_geometry
