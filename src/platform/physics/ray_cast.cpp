/*
 * Walks the node tree depth first, parents before children, into a new list of running colliders,
 * then tests a normalised ray against each and keeps the smallest entry distance. Nothing is kept
 * between calls, so each cast that passes its argument checks pays for a full walk.
 */
#include "platform/physics/ray_cast.h"

#include <cmath>

#include "platform/physics/collider.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta::physics {

namespace {
// Hidden subtrees and those waiting for their end-of-frame destruction hold no live colliders.
void collect(const node& n, std::vector<collider*>& out) {
    if (!n.active_self() || n.destroy_pending()) return;
    for (const auto& c : n.components())
        if (auto* shape = dynamic_cast<collider*>(c.get()); shape && shape->running()) out.push_back(shape);
    for (const auto& child : n.children()) collect(*child, out);
}
}  // namespace

std::vector<collider*> active_colliders(world& w) {
    std::vector<collider*> all;
    collect(w.root(), all);
    return all;
}

std::optional<hit> ray_cast(world& w, const ray& r, float max_distance) {
    const float length = glm::length(r.direction);
    // The negated comparison also refuses a NaN limit, while infinity passes.
    if (!std::isfinite(length) || length <= 0.0f || !(max_distance >= 0.0f)) return std::nullopt;
    const ray unit{r.origin, r.direction / length};
    std::optional<hit> best;
    for (collider* c : active_colliders(w)) {
        const std::optional<float> t = c->intersect(unit);
        if (!t || *t > max_distance) continue;
        // Strictly nearer hits alone replace the best, which keeps ties in scene order.
        if (best && *t >= best->distance) continue;
        best = hit{c, &c->owner(), unit.origin + unit.direction * *t, *t};
    }
    return best;
}

}  // namespace lumetta::physics
