/*
 * Shapes the line renderers of one light. start() activates those its type needs, and update()
 * refills their points every frame from the same type test, so the two must agree on which entries
 * belong to which type. For a spot light the angle sets the ring's radius and the range sets just
 * the axis length. Missing renderers are skipped one by one, so a partly filled gizmo still draws
 * the rest.
 */
#include "lighting/light_debug_show.h"

#include <cmath>

#include "platform/scene/node.h"
#include "platform/scene/render_components.h"

namespace lumetta {

namespace {
constexpr float deg_to_rad = 0.017453292f;

// Null for an index past the end as well as for an empty slot, so callers need a single check.
line_renderer* entry(const std::vector<line_renderer*>& list, std::size_t i) { return i < list.size() ? list[i] : nullptr; }

void show(line_renderer* r) {
    if (r) r->owner().set_active(true);
}

// Point i of a circle in the renderer's XZ plane: point 0 towards +Z, then 10 degrees at a time
// towards +X.
glm::vec3 circle_point(int i, float radius, float height) {
    // For example, i = 9 gives 90 degrees, hence the point (radius, height, 0).
    const float theta = static_cast<float>(i) * light_debug_show::circle_step_deg * deg_to_rad;
    return {radius * std::sin(theta), height, radius * std::cos(theta)};
}
}  // namespace

// At 90 degrees this is 0.5 * tan(45) = 0.5, equal to the ring's height, which makes the drawn
// half-angle 45 degrees.
float spot_ring_radius(float spot_angle_deg) { return 0.5f * std::tan(spot_angle_deg * 0.5f * deg_to_rad); }

void light_debug_show::remap(const reference_map& refs) {
    refs.fix(m_light);
    for (auto& r : m_circular) refs.fix(r);
    for (auto& r : m_lines) refs.fix(r);
}

// Activates and never deactivates: renderers the type does not use have to be inactive beforehand.
void light_debug_show::start() {
    if (!m_light) return;
    show(entry(m_circular, 0));
    if (m_light->type == light_type::spot) {
        for (std::size_t i = 0; i < 5; ++i) show(entry(m_lines, i));
    } else {
        show(entry(m_circular, 1));
        show(entry(m_circular, 2));
    }
}

void light_debug_show::update() {
    if (!m_light) return;
    if (m_light->type == light_type::spot) draw_cone(m_light->spot_angle_deg, m_light->range_m);
    else draw_circles();
}

void light_debug_show::draw_cone(float spot_angle_deg, float range_m) {
    const float r = spot_ring_radius(spot_angle_deg);
    line_renderer* ring = entry(m_circular, 0);
    if (ring) ring->points.resize(circle_points);
    for (int i = 0; i < circle_points; ++i) {
        const glm::vec3 p = circle_point(i, r, 0.5f);
        if (ring) ring->points[static_cast<std::size_t>(i)] = p;
        // The four quarter points are where the cone's edges meet the ring.
        if (i % 9 == 0)
            if (line_renderer* edge = entry(m_lines, static_cast<std::size_t>(i / 9))) {
                // Points 0, 9, 18 and 27 go to edges 0 to 3. Only the far end is written; an
                // existing near end keeps its place.
                if (edge->points.size() < 2) edge->points.resize(2);
                edge->points[1] = p;
            }
    }
    if (line_renderer* axis = entry(m_lines, 4)) {
        if (axis->points.size() < 2) axis->points.resize(2);
        axis->points[1] = {0.0f, range_m, 0.0f};
    }
}

void light_debug_show::draw_circles() {
    for (std::size_t c = 0; c < 3; ++c) {
        line_renderer* circle = entry(m_circular, c);
        if (!circle) continue;
        circle->points.resize(circle_points);
        // All three circles get identical points in their own XZ planes, so a difference in how
        // they lie has to come from their nodes.
        for (int i = 0; i < circle_points; ++i) circle->points[static_cast<std::size_t>(i)] = circle_point(i, 0.5f, 0.0f);
    }
}

}  // namespace lumetta
