// Simulates the garment mesh on its node as cloth. The node's skinned_mesh gives the garment's shape
// and how it follows the skeleton: vertices in a band at the top of the mesh (a skirt's waist) stay
// pinned to that skinned shape, the rest hang, swing and fold around it and collide with the cloth
// colliders added to it. While the cloth runs, a mesh_renderer on the same node (made when the cloth
// starts) draws the simulated mesh and the skinned mesh is switched off; a cloth that is switched
// off hands the garment back to the skinned mesh.
//
// It steps in late_update, after animation. Components run in hierarchy order, so a garment hanging
// below its character (as dressed outfit parts do, after the skeleton) also steps after the angle
// overrides that turn the character's joints.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/cloth/cloth_solver.h"
#include "platform/scene/component.h"

namespace lumetta {

class cloth_collider;
struct cloth_collider_link;
struct mesh_data;
class mesh_renderer;
class skinned_mesh;

class mesh_cloth : public component_base<mesh_cloth> {
public:
    mesh_cloth() = default;
    // Copies carry the settings and the colliders; the simulation starts afresh.
    mesh_cloth(const mesh_cloth& other);

    cloth_settings settings;
    float pin_band_m = 0.01f;  // vertices this close below the mesh's highest point stay pinned
    float teleport_m = 0.5f;   // a pin that jumps farther in one frame restarts the cloth instead of whipping it
    // Cloth that has come to rest, on a skeleton and colliders that hold still, sleeps: it is not
    // stepped and its mesh is not rewritten (nor uploaded, nor its shadows redrawn) until something
    // moves. A posed character spends most of its time so.
    float sleep_speed_m_s = 0.01f;
    // A start (or restart) runs up to this many steps at once, the body held as it stands, until
    // the cloth comes to rest: it is first seen hanging, not falling into place.
    int settle_steps = 180;

    // The cloth collides with c from now on. Adding one twice makes it count twice.
    void add_collider(cloth_collider& c);
    void clear_colliders();
    // The colliders added that still exist, in the order they were added.
    std::vector<cloth_collider*> colliders() const;
    // The next step starts again from the skinned shape.
    void reset() { m_needs_reset = true; }

    bool simulating() const { return m_ready; }
    bool sleeping() const { return m_sleeping; }
    const cloth_solver& solver() const { return m_solver; }
    // World position of every particle after the last step; mesh vertex v is particle
    // solver().topology().vertex_particle[v].
    const std::vector<glm::vec3>& particles() const { return m_solver.positions(); }
    mesh_renderer* output() const { return m_output; }
    // Steps taken since the cloth started, and how long the last one took (for the frame budget).
    std::size_t frames_simulated() const { return m_frames; }
    double last_step_ms() const { return m_last_step_ms; }

    void on_enable() override;
    void start() override;
    void late_update() override;
    void on_disable() override;
    void remap(const reference_map& refs) override;

private:
    bool prepare();
    void skinned_targets(std::vector<glm::vec3>& out);
    glm::mat4 anchor_world() const;
    void settle();
    void write_output();
    void show_simulated(bool on);

    std::vector<std::shared_ptr<const cloth_collider_link>> m_colliders;
    skinned_mesh* m_skin = nullptr;
    mesh_renderer* m_output = nullptr;
    std::shared_ptr<mesh_data> m_mesh;
    std::shared_ptr<const mesh_data> m_source;
    cloth_solver m_solver;
    std::vector<glm::vec3> m_targets;
    std::vector<cloth_shape> m_shapes;
    std::vector<glm::vec3> m_last_targets;
    std::vector<cloth_shape> m_last_shapes;
    bool m_sleeping = false;
    std::vector<glm::mat4> m_palette;
    std::vector<glm::vec3> m_normals;
    int m_anchor_joint = -1;  // the joint the pins hang from most; -1: the node itself
    glm::mat4 m_anchor_world{1.0f};
    bool m_ready = false;
    bool m_needs_reset = true;
    bool m_flip_normals = false;
    std::size_t m_frames = 0;
    double m_last_step_ms = 0.0;
};

}  // namespace lumetta
