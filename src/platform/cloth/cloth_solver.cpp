#include "platform/cloth/cloth_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetta {

void cloth_solver::build(cloth_topology topology, const std::vector<bool>& pinned) {
    m_topology = std::move(topology);
    const std::size_t n = m_topology.rest.size();
    m_inv_mass.assign(n, 1.0f);
    std::vector<std::uint32_t> pins;
    for (std::size_t i = 0; i < n; ++i)
        if (i < pinned.size() && pinned[i]) {
            m_inv_mass[i] = 0.0f;
            pins.push_back(static_cast<std::uint32_t>(i));
        }

    // Tethers: each particle to its nearest pin at rest. Measured straight, which for cloth hanging
    // from a band is close to the way along the cloth and never longer.
    m_tether.assign(n, 0);
    // A negative rest length means "no tether". It survives only when nothing is pinned, and step
    // tests for it before it uses m_tether.
    m_tether_rest_m.assign(n, -1.0f);
    // With no pins there is no distance to grade by, so each particle gets the full max_distance_m
    // reach.
    m_hang.assign(n, pins.empty() ? 1.0f : 0.0f);
    float longest = 0.0f;
    for (std::size_t i = 0; i < n && !pins.empty(); ++i) {
        float best = std::numeric_limits<float>::max();
        for (std::uint32_t p : pins) {
            const float d = glm::length(m_topology.rest[i] - m_topology.rest[p]);
            // The strict comparison keeps the first of several equally near pins. A pin finds
            // distance 0, so its hang share is 0 as well.
            if (d < best) {
                best = d;
                m_tether[i] = p;
            }
        }
        m_tether_rest_m[i] = best;
        longest = std::max(longest, best);
    }
    // Scaled to 0..1 by the longest tether. If that is 0.8 m, a particle 0.4 m from its pin gets
    // 0.5; step squares it, so with max_distance_m at 0.3 it may stray 0.25 * 0.3 = 0.075 m.
    if (!pins.empty() && longest > 0.0f)
        for (std::size_t i = 0; i < n; ++i) m_hang[i] = m_tether_rest_m[i] / longest;

    m_x = m_topology.rest;
    m_v.assign(n, glm::vec3(0.0f));
    m_p = m_x;
    m_last_targets.clear();
    m_last_shapes.clear();
    // Makes the next step call reset with its own targets, since the rest positions are in the
    // mesh's space and not in the world.
    m_placed = false;
}

void cloth_solver::reset(const std::vector<glm::vec3>& targets) {
    if (targets.size() != m_x.size()) return;
    m_x = targets;
    m_p = targets;
    std::fill(m_v.begin(), m_v.end(), glm::vec3(0.0f));
    m_last_targets = targets;
    m_last_shapes.clear();
    m_placed = true;
    m_owed_s = 0.0f;
    m_fastest_m_s = 0.0f;
}

// One pass in link order, where each link already sees the corrections of those before it. The
// error is shared by inverse mass: a link of rest 0.10 m stretched to 0.12 m at stiffness 1 moves
// two free ends 0.01 m each, or one free end the whole 0.02 m when the other is pinned.
void cloth_solver::solve_links(const std::vector<cloth_link>& links, float stiffness) {
    for (const cloth_link& l : links) {
        const float wa = m_inv_mass[l.a], wb = m_inv_mass[l.b];
        const float w = wa + wb;
        // Both ends pinned: nothing may move, and the division below would be by zero.
        if (w == 0.0f) continue;
        const glm::vec3 d = m_p[l.b] - m_p[l.a];
        const float length = glm::length(d);
        // Ends at one point give no direction to push along.
        if (length < 1e-9f) continue;
        const glm::vec3 fix = d * (stiffness * (length - l.rest_m) / (length * w));
        m_p[l.a] += fix * wa;
        m_p[l.b] -= fix * wb;
    }
}

// Pushes the predictions out of each solid in turn and then above the floor. m_x still holds the
// positions at the start of the step, so p - m_x[i] is the whole motion of the step, corrections
// included.
void cloth_solver::collide(const std::vector<cloth_shape>& shapes, const std::vector<cloth_shape>& before,
                           const std::vector<glm::vec3>& goal, const cloth_settings& s, bool with_friction) {
    const float grip = std::clamp(s.friction, 0.0f, 1.0f);
    const float floor_m = s.floor_y_m + s.collision_margin_m;
    // A ball around each solid and its motion this step: a point outside it, by more than the point
    // itself moved, cannot touch the solid.
    m_bounds.resize(shapes.size());
    // shapes and before are paired by index, so both lists need the same length and order.
    for (std::size_t j = 0; j < shapes.size(); ++j) {
        const cloth_shape& a = shapes[j];
        const cloth_shape& b = before[j];
        const glm::vec3 centre = (a.start + a.end + b.start + b.end) * 0.25f;
        float r = 0.0f;
        for (const glm::vec3& e : {a.start, a.end, b.start, b.end}) r = std::max(r, glm::length(e - centre));
        r += std::max({a.start_radius_m, a.end_radius_m, b.start_radius_m, b.end_radius_m}) + s.collision_margin_m;
        m_bounds[j] = glm::vec4(centre, r);
    }
    for (std::size_t i = 0; i < m_p.size(); ++i) {
        if (m_inv_mass[i] == 0.0f) continue;
        glm::vec3& p = m_p[i];
        const float moved = glm::length(p - m_x[i]);
        for (std::size_t j = 0; j < shapes.size(); ++j) {
            const glm::vec3 off = p - glm::vec3(m_bounds[j]);
            const float reach = m_bounds[j].w + moved;
            // Compared squared to spare a root for the many pairs that are far apart.
            if (glm::dot(off, off) > reach * reach) continue;
            glm::vec3 normal;
            if (!cloth_shape_push_out(shapes[j], before[j], p, s.collision_margin_m, m_x[i], goal[i], normal)) continue;
            if (with_friction) {
                // Sliding along the surface this step, partly stopped.
                const glm::vec3 slid = p - m_x[i];
                // Only the part of the motion along the surface is cut. For a slide of (0.02,
                // -0.01, 0) on a normal of (0, 1, 0) with grip 0.3, p goes back 0.006 in x and
                // keeps its height. The velocity is taken from the positions later, so this also
                // slows the particle.
                p -= (slid - normal * glm::dot(slid, normal)) * grip;
            }
        }
        // After the solids, so where a solid pushes a particle below the floor, the floor has the
        // last word.
        if (p.y < floor_m) {
            p.y = floor_m;
            if (with_friction) {
                p.x -= (p.x - m_x[i].x) * grip;
                p.z -= (p.z - m_x[i].z) * grip;
            }
        }
    }
}

void cloth_solver::step(float dt_s, const std::vector<glm::vec3>& targets, const std::vector<cloth_shape>& shapes,
                        const cloth_settings& s, const glm::mat4& anchor_motion) {
    const std::size_t n = m_x.size();
    if (n == 0 || targets.size() != n) return;
    if (!m_placed) reset(targets);
    if (!(dt_s > 0.0f) || !std::isfinite(dt_s)) return;
    if (m_last_shapes.size() != shapes.size()) m_last_shapes = shapes;

    // The share of the anchor's motion the cloth takes along, as if it hung in the anchor's space.
    const float carried = 1.0f - std::clamp(s.world_motion, 0.0f, 1.0f);
    if (carried > 0.0f && anchor_motion != glm::mat4(1.0f)) {
        const glm::mat3 turn(anchor_motion);
        for (std::size_t i = 0; i < n; ++i) {
            if (m_inv_mass[i] == 0.0f) continue;
            m_x[i] += (glm::vec3(anchor_motion * glm::vec4(m_x[i], 1.0f)) - m_x[i]) * carried;
            m_v[i] += (turn * m_v[i] - m_v[i]) * carried;
        }
    }

    // Every step is step_s long, whatever the frame time: where cloth comes to rest depends on the
    // step (gravity sags it by g h^2 a step against per-step pulls), so steps that follow an uneven
    // frame time keep a resting skirt swaying between shapes, and it never sleeps. The steps a
    // frame takes keep the cloth's time within half a step of the frame's; a frame shorter than
    // half a step may take none.
    const float step_s = s.step_s > 1e-4f ? s.step_s : 1.0f / 60.0f;
    const int most = std::max(1, s.max_steps);
    m_owed_s += dt_s;
    const int steps = std::min(static_cast<int>(std::floor(m_owed_s / step_s + 0.5f)), most);
    m_owed_s -= static_cast<float>(steps) * step_s;
    // A frame longer than the most steps leaves the rest of its time out.
    m_owed_s = std::clamp(m_owed_s, -0.5f * step_s, 0.5f * step_s);
    if (steps == 0) {
        // The pins still keep to the body; the steps to come start from where the last one left.
        for (std::size_t i = 0; i < n; ++i)
            if (m_inv_mass[i] == 0.0f) m_x[i] = targets[i];
        return;
    }
    const float h = step_s;
    const float keep = std::pow(std::clamp(1.0f - s.damping, 0.0f, 1.0f), h * 60.0f);
    const float follow = std::clamp(s.follow_stiffness, 0.0f, 1.0f);
    const float stretch = std::clamp(s.stretch_stiffness, 0.0f, 1.0f);
    const float bend = std::clamp(s.bend_stiffness, 0.0f, 1.0f);
    const float slack = std::max(1.0f, s.tether_slack);
    const int iterations = std::max(1, s.iterations);

    m_step_targets.resize(n);
    m_step_shapes = m_last_shapes;
    for (int k = 1; k <= steps; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(steps);
        for (std::size_t i = 0; i < n; ++i) m_step_targets[i] = m_last_targets[i] + (targets[i] - m_last_targets[i]) * f;
        m_step_start_shapes.swap(m_step_shapes);
        m_step_shapes.resize(shapes.size());
        for (std::size_t j = 0; j < shapes.size(); ++j) m_step_shapes[j] = cloth_shape_lerp(m_last_shapes[j], shapes[j], f);
        const std::vector<glm::vec3>& goal = m_step_targets;

        for (std::size_t i = 0; i < n; ++i) {
            if (m_inv_mass[i] == 0.0f) {
                m_p[i] = goal[i];
                continue;
            }
            glm::vec3 v = (m_v[i] + s.gravity_m_s2 * h) * keep;
            const float speed = glm::length(v);
            if (speed > s.max_speed_m_s) v *= s.max_speed_m_s / speed;
            m_p[i] = m_x[i] + v * h;
            m_p[i] += (goal[i] - m_p[i]) * follow;
        }
        for (int it = 0; it < iterations; ++it) {
            solve_links(m_topology.stretch, stretch);
            // Bending is the soft part: every other pass holds it well enough.
            if (bend > 0.0f && it % 2 == 0) solve_links(m_topology.bend, bend);
            for (std::size_t i = 0; i < n; ++i) {
                if (m_inv_mass[i] == 0.0f) continue;
                if (m_tether_rest_m[i] >= 0.0f) {
                    const glm::vec3 d = m_p[i] - m_p[m_tether[i]];
                    const float length = glm::length(d);
                    const float most_m = m_tether_rest_m[i] * slack;
                    if (length > most_m) m_p[i] = m_p[m_tether[i]] + d * (most_m / length);
                }
                const float reach = s.max_distance_m * m_hang[i] * m_hang[i];
                const glm::vec3 off = m_p[i] - goal[i];
                const float away = glm::length(off);
                if (away > reach) m_p[i] = goal[i] + (away > 1e-9f ? off * (reach / away) : glm::vec3(0.0f));
            }
            // Every other pass and always the last: the last pass decides where the cloth ends up.
            if (it % 2 == 1 || it == iterations - 1)
                collide(m_step_shapes, m_step_start_shapes, goal, s, it == iterations - 1);
        }
        float fastest2 = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            m_v[i] = (m_p[i] - m_x[i]) / h;
            m_x[i] = m_p[i];
            fastest2 = std::max(fastest2, glm::dot(m_v[i], m_v[i]));
        }
        m_fastest_m_s = std::sqrt(fastest2);
    }
    m_last_targets = targets;
    m_last_shapes = shapes;
}

void cloth_solver::normals(std::vector<glm::vec3>& out) const {
    out.assign(m_x.size(), glm::vec3(0.0f));
    for (const glm::uvec3& t : m_topology.triangles) {
        // The cross product is as long as twice the triangle's area, so adding it unnormalised
        // weights each triangle by its size, and a flat one adds nothing.
        const glm::vec3 n = glm::cross(m_x[t.y] - m_x[t.x], m_x[t.z] - m_x[t.x]);
        out[t.x] += n;
        out[t.y] += n;
        out[t.z] += n;
    }
    for (glm::vec3& n : out) {
        const float length = glm::length(n);
        n = length > 1e-12f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

}  // namespace lumetta
