/*
 * Runs a garment's cloth on its node frame by frame. Starting up welds the skinned mesh into
 * particles, chooses pins and an anchor joint, and makes a second mesh to draw. Each late update
 * then skins the particles into world-space targets, gathers the collider shapes, and decides
 * between sleeping, restarting and stepping. A step's world positions are brought back into the
 * node's space and written to that second mesh. The ready flag gates this path, while the reset
 * flag, raised by enabling, starting or a jump, is consumed by the next update.
 */
#include "platform/cloth/mesh_cloth.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/cloth/cloth_collider.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

// Still: nothing moved by more than a hundredth of a millimetre (a held pose's clip may wobble in
// the last bits as it loops).
constexpr float still_m = 1e-5f;

// Compares squared distances, which spares a square root per particle. A differing count means
// movement, so an empty record from before the first frame never passes as still.
bool points_still(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (glm::dot(a[i] - b[i], a[i] - b[i]) > still_m * still_m) return false;
    return true;
}

// A collider that starts or stops running changes the count and so wakes the cloth, even if no
// remaining shape moved.
bool shapes_still(const std::vector<cloth_shape>& a, const std::vector<cloth_shape>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (glm::length(a[i].start - b[i].start) > still_m || glm::length(a[i].end - b[i].end) > still_m ||
            std::abs(a[i].start_radius_m - b[i].start_radius_m) > still_m ||
            std::abs(a[i].end_radius_m - b[i].end_radius_m) > still_m)
            return false;
    return true;
}

// Walks up to the root because a garment also goes away when one of its ancestors is destroyed,
// without its own flag having to be set.
bool being_destroyed(const node& n) {
    for (const node* at = &n; at; at = at->parent())
        if (at->destroy_pending()) return true;
    return false;
}

}  // namespace

// Members left out of the list take their defaults, so the copy is not ready and has no mesh or
// solver state until its own start runs. The copied links still point at the original's colliders;
// remap redirects those that were copied too.
mesh_cloth::mesh_cloth(const mesh_cloth& other)
    : component_base(other),
      settings(other.settings),
      pin_band_m(other.pin_band_m),
      teleport_m(other.teleport_m),
      sleep_speed_m_s(other.sleep_speed_m_s),
      settle_steps(other.settle_steps),
      m_colliders(other.m_colliders) {}

void mesh_cloth::add_collider(cloth_collider& c) { m_colliders.push_back(c.link()); }

void mesh_cloth::clear_colliders() { m_colliders.clear(); }

// A link can outlive its collider, in which case its pointer is null and it is passed over here.
std::vector<cloth_collider*> mesh_cloth::colliders() const {
    std::vector<cloth_collider*> out;
    for (const auto& l : m_colliders)
        if (l && l->collider) out.push_back(l->collider);
    return out;
}

void mesh_cloth::remap(const reference_map& refs) {
    // Colliders copied along with this cloth are the copy's own; the others stay shared.
    for (auto& l : m_colliders) {
        if (!l || !l->collider) continue;
        cloth_collider* c = l->collider;
        // The fix works on a local pointer, so comparing it with the link's tells whether this
        // collider has a copy. If so, the whole link is replaced, as writing into the shared one
        // would redirect the original cloth too.
        refs.fix(c);
        if (c != l->collider) l = c->link();
    }
}

// Positions kept from before the cloth was switched off are stale, hence the restart. Before start
// has succeeded there is no output to show, so the skinned mesh is left alone.
void mesh_cloth::on_enable() {
    m_needs_reset = true;
    m_sleeping = false;
    if (m_ready) show_simulated(true);
}

void mesh_cloth::on_disable() {
    // Hidden or going away, nothing is drawn either way; only a cloth switched off on a shown node
    // hands the garment back to its skinned mesh.
    if (m_ready && owner().active_in_hierarchy() && !being_destroyed(owner())) show_simulated(false);
}

void mesh_cloth::start() {
    // On failure the cloth stays unready: late_update returns at once and the skinned mesh goes on
    // being drawn.
    m_ready = prepare();
    if (m_ready) {
        m_needs_reset = true;
        show_simulated(true);
    }
}

bool mesh_cloth::prepare() {
    engine_log& log = scene().log();
    const std::string where = "cloth on '" + owner().path() + "'";
    m_skin = owner().get<skinned_mesh>();
    if (!m_skin || m_skin->parts.empty() || !m_skin->parts[0].geometry) {
        log.error(where + ": the node has no skinned mesh to simulate");
        return false;
    }
    const skinned_mesh::part& part = m_skin->parts[0];
    if (m_skin->parts.size() > 1)
        log.info(where + ": simulating the first of " + std::to_string(m_skin->parts.size()) + " mesh parts");
    m_source = part.geometry;
    cloth_topology topology = build_cloth_topology(*m_source);
    if (topology.rest.empty() || topology.triangles.empty()) {
        log.error(where + ": mesh '" + m_source->name + "' has no triangles to simulate");
        return false;
    }

    float top = -std::numeric_limits<float>::max();
    for (const glm::vec3& p : topology.rest) top = std::max(top, p.y);
    std::vector<bool> pinned(topology.rest.size());
    std::size_t pins = 0;
    for (std::size_t i = 0; i < pinned.size(); ++i) {
        // Measured along y in the mesh's own space, not in the world. With the top at 1.00 and a
        // band of 0.01, particles at 0.99 and above are pinned.
        pinned[i] = topology.rest[i].y >= top - pin_band_m;
        if (pinned[i]) ++pins;
    }
    // The topology is moved away here; from now on it must be read through the solver.
    m_solver.build(std::move(topology), pinned);

    // The anchor: the joint that carries most of the pinned vertices (a skirt's hips).
    std::vector<float> pull(m_skin->joints.size(), 0.0f);
    const cloth_topology& built = m_solver.topology();
    if (m_source->joints.size() == m_source->positions.size() && m_source->weights.size() == m_source->positions.size())
        for (std::size_t i = 0; i < pinned.size(); ++i) {
            if (!pinned[i]) continue;
            // A welded particle takes its weights from its first vertex, the same one
            // skinned_targets uses, so anchor and targets agree.
            const std::uint32_t v = built.particle_vertex[i];
            for (int k = 0; k < 4; ++k)
                if (m_source->joints[v][k] < pull.size()) pull[m_source->joints[v][k]] += m_source->weights[v][k];
        }
    // Two pins weighted 0.7/0.3 and 0.6/0.4 on joints 2 and 5 give pulls of 1.3 and 0.7, so joint
    // 2 wins. The lower index wins a tie, and -1 remains when no pin has a usable weight.
    m_anchor_joint = -1;
    for (std::size_t j = 0; j < pull.size(); ++j)
        if (pull[j] > 0.0f && (m_anchor_joint < 0 || pull[j] > pull[static_cast<std::size_t>(m_anchor_joint)]))
            m_anchor_joint = static_cast<int>(j);

    // Normals are rebuilt from the triangles each frame; face them the way the file's normals do.
    m_solver.reset(m_solver.topology().rest);
    m_solver.normals(m_normals);
    // A vote over the vertices: dots of 0.9, 0.8 and -0.2 sum to 1.5, so the winding's side is
    // kept. Only a negative sum flips, so a mesh without normals is left as wound.
    float agree = 0.0f;
    const cloth_topology& t = m_solver.topology();
    for (std::size_t v = 0; v < m_source->normals.size() && v < t.vertex_particle.size(); ++v)
        agree += glm::dot(m_source->normals[v], m_normals[t.vertex_particle[v]]);
    m_flip_normals = agree < 0.0f;

    // The source geometry is const and shared, so the simulation writes to a mesh of its own.
    // Vertex order is unchanged, which keeps the uvs and indices valid; joints and weights are
    // left out because the positions written are already deformed.
    m_mesh = std::make_shared<mesh_data>();
    m_mesh->name = m_source->name;
    m_mesh->positions = m_source->positions;
    m_mesh->normals = m_source->normals;
    // Fills in missing normals, since write_output indexes this array by position.
    m_mesh->normals.resize(m_mesh->positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    m_mesh->uvs = m_source->uvs;
    m_mesh->indices = m_source->indices;

    m_output = owner().get<mesh_renderer>();
    if (!m_output) m_output = &owner().add_component<mesh_renderer>();
    m_output->mesh = m_mesh;
    m_output->materials.clear();
    if (part.material >= 0 && static_cast<std::size_t>(part.material) < m_skin->materials.size())
        m_output->materials.push_back(m_skin->materials[static_cast<std::size_t>(part.material)]);
    else
        m_output->materials.emplace_back();
    m_output->cast_shadows = m_skin->cast_shadows;
    log.info(where + ": " + std::to_string(m_solver.particle_count()) + " particles, " + std::to_string(pins) +
             " pinned, " + std::to_string(colliders().size()) + " colliders");
    return true;
}

glm::mat4 mesh_cloth::anchor_world() const {
    if (m_anchor_joint >= 0 && static_cast<std::size_t>(m_anchor_joint) < m_skin->joints.size()) {
        node* joint = m_skin->joints[static_cast<std::size_t>(m_anchor_joint)];
        if (scene().is_live(joint)) return joint->world_matrix();
    }
    return owner().world_matrix();
}

void mesh_cloth::show_simulated(bool on) {
    if (m_output) m_output->set_enabled(on);
    if (m_skin) m_skin->set_enabled(!on);
}

// Linear blend skinning per particle, giving world positions. Working on particles rather than
// vertices gives a welded seam a single target.
void mesh_cloth::skinned_targets(std::vector<glm::vec3>& out) {
    const cloth_topology& t = m_solver.topology();
    const mesh_data& src = *m_source;
    const std::size_t n = t.rest.size();
    out.resize(n);
    const world& w = scene();
    m_palette.resize(m_skin->joints.size());
    const glm::mat4 own = owner().world_matrix();
    for (std::size_t j = 0; j < m_skin->joints.size(); ++j) {
        node* joint = m_skin->joints[j];
        // A joint that is gone leaves its vertices with the garment's node, as the renderer does.
        const glm::mat4 jw = w.is_live(joint) ? joint->world_matrix() : own;
        m_palette[j] = j < m_skin->inverse_bind.size() ? jw * m_skin->inverse_bind[j] : jw;
    }
    const bool skinned = !m_palette.empty() && src.joints.size() == src.positions.size() &&
                         src.weights.size() == src.positions.size();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec4 rest(t.rest[i], 1.0f);
        if (!skinned) {
            out[i] = glm::vec3(own * rest);
            continue;
        }
        const std::uint32_t v = t.particle_vertex[i];
        const glm::u16vec4 jv = src.joints[v];
        const glm::vec4 wv = src.weights[v];
        glm::vec3 sum(0.0f);
        float total = 0.0f;
        for (int k = 0; k < 4; ++k) {
            // Written as a negation so that a NaN weight is dropped along with zero and negative
            // ones.
            if (!(wv[k] > 0.0f) || jv[k] >= m_palette.size()) continue;
            sum += wv[k] * glm::vec3(m_palette[jv[k]] * rest);
            total += wv[k];
        }
        // Dividing by the weight actually used matters when influences were skipped: with 0.5 and
        // 0.25 left, the undivided sum would pull the point a quarter of the way to the world
        // origin.
        out[i] = total > 0.0f ? sum / total : glm::vec3(own * rest);
    }
}

void mesh_cloth::late_update() {
    if (!m_ready) return;
    const auto began = std::chrono::steady_clock::now();
    skinned_targets(m_targets);

    m_shapes.clear();
    // Must come before the loop below, which dereferences every link unchecked.
    std::erase_if(m_colliders, [](const auto& l) { return !l || !l->collider; });
    for (const auto& l : m_colliders)
        if (l->collider->running()) m_shapes.push_back(l->collider->world_shape());

    if (!m_needs_reset) {
        // A character that jumps (a new pose loaded, a model swapped in) restarts its cloth.
        const std::vector<glm::vec3>& x = m_solver.positions();
        // Only pins are tested, because free particles may rightly hang far from their targets.
        for (std::size_t i = 0; i < x.size(); ++i)
            if (m_solver.pinned(i) && glm::length(m_targets[i] - x[i]) > teleport_m) {
                m_needs_reset = true;
                break;
            }
    }
    // Asleep while nothing it hangs from or touches moves; the first change wakes it.
    const bool still = !m_needs_reset && points_still(m_targets, m_last_targets) && shapes_still(m_shapes, m_last_shapes);
    // Recorded before the early return, so stillness is judged from one frame to the next, asleep
    // or not.
    m_last_targets = m_targets;
    m_last_shapes = m_shapes;
    // Falling asleep needs a slow last step as well as still surroundings; staying asleep needs
    // only the latter.
    if (still && (m_sleeping || m_solver.fastest_m_s() < sleep_speed_m_s)) {
        m_sleeping = true;
        m_last_step_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        return;
    }
    m_sleeping = false;

    const glm::mat4 anchor = anchor_world();
    if (m_needs_reset) {
        m_solver.reset(m_targets);
        // Makes the anchor motion passed to the step below the identity, so a jump is not carried
        // into the restarted cloth.
        m_anchor_world = anchor;
        m_needs_reset = false;
        settle();
    }
    // The product undoes the old anchor frame and applies the new one: a move from x = 1 to x =
    // 1.2 without turning becomes a shift of 0.2.
    m_solver.step(scene().delta_time(), m_targets, m_shapes, settings, anchor * glm::inverse(m_anchor_world));
    m_anchor_world = anchor;
    write_output();
    ++m_frames;
    m_last_step_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

void mesh_cloth::settle() {
    // Started from the skinned shape, the cloth would be seen falling into place for a second or
    // more (and every frame of it drawn, with its shadows); it starts as it would come to rest
    // around the body as it stands now. A body that moves on carries it from there as usual.
    const float step_s = settings.step_s > 1e-4f ? settings.step_s : 1.0f / 60.0f;
    // 180 steps of 1/60 s simulate about 3 s within this one frame, unless the cloth comes to rest
    // sooner.
    for (int i = 0; i < settle_steps; ++i) {
        m_solver.step(step_s, m_targets, m_shapes, settings);
        if (m_solver.fastest_m_s() < sleep_speed_m_s) break;
    }
}

void mesh_cloth::write_output() {
    const cloth_topology& t = m_solver.topology();
    const std::vector<glm::vec3>& x = m_solver.positions();
    m_solver.normals(m_normals);
    // The renderer draws the mesh with the node's world matrix: bring world positions back into it.
    const glm::mat4 world_of_node = owner().world_matrix();
    const glm::mat4 to_local = glm::inverse(world_of_node);
    // Normals need the inverse transpose of the matrix that moves positions. That matrix is
    // already the inverse of the node's, so the plain transpose remains; it keeps normals
    // perpendicular under uneven scale.
    const glm::mat3 normal_to_local = glm::transpose(glm::mat3(world_of_node));
    const float sign = m_flip_normals ? -1.0f : 1.0f;
    const std::size_t n = std::min(m_mesh->positions.size(), t.vertex_particle.size());
    for (std::size_t v = 0; v < n; ++v) {
        const std::uint32_t p = t.vertex_particle[v];
        m_mesh->positions[v] = glm::vec3(to_local * glm::vec4(x[p], 1.0f));
        const glm::vec3 local_normal = normal_to_local * m_normals[p];
        const float length = glm::length(local_normal);
        // Node scale changes the length, so it is divided out together with the flip; a normal too
        // short to divide by becomes up.
        m_mesh->normals[v] = length > 1e-12f ? local_normal * (sign / length) : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    // Raised once positions and normals are both written; a sleeping cloth leaves it unchanged.
    ++m_mesh->revision;
}

}  // namespace lumetta
