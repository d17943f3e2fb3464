// Position-based cloth on plain data. Pinned particles are carried to their targets; free ones fall,
// keep their edge lengths, are drawn gently towards their targets (the garment's animated shape) and
// kept within a reach of them that grows with their distance from the pins, hang no farther
// from their nearest pin than at rest, and are pushed out of the collision shapes last, so that
// after a step no free particle lies inside a shape unless two shapes squeeze it.
#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "platform/cloth/cloth_shape.h"
#include "platform/cloth/cloth_topology.h"

namespace lumetta {

struct cloth_settings {
    glm::vec3 gravity_m_s2{0.0f, -9.81f, 0.0f};
    int iterations = 4;                // constraint passes per step
    float step_s = 1.0f / 60.0f;       // every step's length; frames take as many as their time holds
    int max_steps = 4;                 // per frame; a frame longer than that is partly dropped
    float damping = 0.04f;             // share of the speed lost per 1/60 s
    float stretch_stiffness = 1.0f;    // 0..1 per pass
    float bend_stiffness = 0.3f;       // 0..1 per pass
    float follow_stiffness = 0.03f;    // 0..1 per step, towards the animated shape
    // Reach from the animated shape at the particle farthest from the pins. It grows with the
    // square of a particle's share of that distance, so cloth near its pins keeps to the fitted
    // shape (a skirt's hips) while the hem swings freely.
    float max_distance_m = 0.3f;
    float tether_slack = 1.03f;        // how much farther than at rest a particle may hang from its pin
    float collision_margin_m = 0.01f;  // kept between the cloth and a shape (and the floor)
    float floor_y_m = -1e30f;          // world height of a floor the cloth rests on (default: none)
    float friction = 0.3f;             // 0..1: share of the sliding along a shape that a contact stops
    float max_speed_m_s = 15.0f;
    // How much of the anchor's motion (the frame the pins hang from, such as the hips) the cloth
    // takes along with it: 0 moves the whole cloth with the anchor and only the anchor's shape
    // changes swing it, 1 leaves the cloth in the world to follow its pins alone. Characters move
    // faster than anything falls (a pose change drops the hips in a quarter second), so cloth left
    // wholly in the world would trail behind the legs it should cover.
    float world_motion = 0.3f;
};

class cloth_solver {
public:
    // pinned has one flag per particle (missing flags: free).
    void build(cloth_topology topology, const std::vector<bool>& pinned);
    bool built() const { return !m_topology.rest.empty(); }

    // Puts every particle on its target, at rest.
    void reset(const std::vector<glm::vec3>& targets);
    // Advances by dt_s, in steps of settings.step_s (as many as keep the cloth's time within half a
    // step of the frames'). Targets (one per particle) and shapes are where they stand at the end of
    // the frame; over the frame's steps both move linearly from where the last step left them.
    // Without a reset first, the first step starts from the targets.
    // anchor_motion carries last frame's anchor to this frame's (world to world).
    void step(float dt_s, const std::vector<glm::vec3>& targets, const std::vector<cloth_shape>& shapes,
              const cloth_settings& settings, const glm::mat4& anchor_motion = glm::mat4(1.0f));

    std::size_t particle_count() const { return m_x.size(); }
    const std::vector<glm::vec3>& positions() const { return m_x; }
    // The speed of the fastest particle in the last step.
    float fastest_m_s() const { return m_fastest_m_s; }
    bool pinned(std::size_t i) const { return i < m_inv_mass.size() && m_inv_mass[i] == 0.0f; }
    // 0 at the pins, 1 at the particle that hangs farthest from them.
    float hang(std::size_t i) const { return i < m_hang.size() ? m_hang[i] : 0.0f; }
    const cloth_topology& topology() const { return m_topology; }
    // Area-weighted particle normals, the front as the mesh winds it (unit length; up where undefined).
    void normals(std::vector<glm::vec3>& out) const;

private:
    void solve_links(const std::vector<cloth_link>& links, float stiffness);
    void collide(const std::vector<cloth_shape>& shapes, const std::vector<cloth_shape>& before,
                 const std::vector<glm::vec3>& goal, const cloth_settings& s, bool with_friction);

    cloth_topology m_topology;
    std::vector<float> m_inv_mass;         // 0: pinned
    std::vector<std::uint32_t> m_tether;   // nearest pin of each particle (itself for pins)
    std::vector<float> m_tether_rest_m;
    std::vector<float> m_hang;
    std::vector<glm::vec3> m_x, m_v, m_p;  // positions, velocities, predictions
    std::vector<glm::vec3> m_last_targets, m_step_targets;
    std::vector<cloth_shape> m_last_shapes, m_step_shapes, m_step_start_shapes;
    std::vector<glm::vec4> m_bounds;       // per shape: centre and radius of a ball around it this step
    float m_fastest_m_s = 0.0f;
    float m_owed_s = 0.0f;                 // frame time not stepped yet (negative: stepped ahead)
    bool m_placed = false;
};

}  // namespace lumetta
