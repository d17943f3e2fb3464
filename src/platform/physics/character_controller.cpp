#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/ray_cast.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

bool inside_subtree(const node* n, const node* root) {
    for (; n; n = n->parent())
        if (n == root) return true;
    return false;
}

// Horizontal distance from a point to a box's footprint (zero inside it).
float footprint_distance(const world_bounds& b, const glm::vec3& p) {
    const float dx = std::max({b.min.x - p.x, 0.0f, p.x - b.max.x});
    const float dz = std::max({b.min.z - p.z, 0.0f, p.z - b.max.z});
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

void character_controller::simple_move(glm::vec3 velocity_per_s) {
    const float dt = scene().delta_time();
    if (!(dt > 0.0f)) return;
    node& self = owner();
    const glm::vec3 start = self.world_position();

    std::vector<world_bounds> solids;
    for (collider* c : physics::active_colliders(scene()))
        if (dynamic_cast<box_collider*>(c) && !inside_subtree(&c->owner(), &self)) solids.push_back(c->bounds());

    // A box blocks when it rises above what a step climbs, reaches the capsule's height band, and
    // comes within the radius. One that already blocks where the move starts lets the capsule walk
    // out of it instead of pinning it for good.
    auto blocks = [&](const world_bounds& b, const glm::vec3& p) {
        return b.max.y > start.y + step_offset_m && b.min.y < start.y + height_m && footprint_distance(b, p) < radius_m;
    };
    auto free_at = [&](const glm::vec3& p) {
        for (const auto& b : solids)
            if (blocks(b, p) && !blocks(b, start)) return false;
        return true;
    };

    glm::vec3 step{velocity_per_s.x * dt, 0.0f, velocity_per_s.z * dt};
    if (!std::isfinite(step.x) || !std::isfinite(step.z)) step = glm::vec3(0.0f);
    // Short sub-steps so a long frame cannot carry the capsule across a thin wall.
    const float length = glm::length(step);
    const int pieces = std::clamp(static_cast<int>(std::ceil(length / std::max(radius_m, 0.01f))), 1, 64);
    const glm::vec3 piece = step / static_cast<float>(pieces);
    glm::vec3 at = start;
    for (int i = 0; i < pieces; ++i) {
        // The whole piece, else along one axis only (sliding along a wall), else stay.
        const glm::vec3 tries[] = {at + piece, at + glm::vec3(piece.x, 0, 0), at + glm::vec3(0, 0, piece.z)};
        bool moved = false;
        for (const glm::vec3& t : tries)
            if (free_at(t)) {
                moved = t != at;
                at = t;
                break;
            }
        if (!moved) break;
    }

    // The ground under the capsule: the floor plane and every box top within a step's reach.
    float ground = floor_plane ? floor_y_m : -std::numeric_limits<float>::infinity();
    for (const auto& b : solids)
        if (b.max.y <= start.y + step_offset_m && footprint_distance(b, at) < radius_m) ground = std::max(ground, b.max.y);

    m_fall_speed_m_s += gravity_m_s2 * dt;
    at.y = start.y - m_fall_speed_m_s * dt;
    m_grounded = at.y <= ground;
    if (m_grounded) {
        at.y = ground;
        m_fall_speed_m_s = 0.0f;
    }
    self.set_world_position(at);
    m_velocity = (at - start) / dt;
}

}  // namespace lumetta
