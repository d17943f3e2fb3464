/*
 * Turns a node tree into a cloud of world-space box corners in two stages. `corners` first records
 * a world matrix for each active node, then visits the running meshes among them and places their
 * boxes with those matrices. The boxes come from `boxes_of`, which scans vertices only when its
 * cached entry no longer fits the mesh, so a pose change alone costs just matrix work. The order
 * of the output follows an unordered map and carries no meaning.
 */
#include "character/figure_extent.h"

#include <limits>
#include <unordered_map>

#include "platform/mesh.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"

namespace lumetta {

namespace {

void add_corners(const glm::mat4& m, const glm::vec3& lo, const glm::vec3& hi, std::vector<glm::vec3>& out) {
    // Each bit of c picks one axis: c = 5 (binary 101) gives hi.x, lo.y, hi.z.
    for (int c = 0; c < 8; ++c)
        out.emplace_back(m * glm::vec4(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z, 1.0f));
}

}  // namespace

const std::vector<figure_extent::box>& figure_extent::boxes_of(const std::shared_ptr<const mesh_data>& mesh,
                                                               std::size_t joint_count) {
    held& h = m_boxes[mesh.get()];
    // The key is a bare address, which a new mesh may get once the old one is freed. The weak
    // pointer tells them apart, since an expired one locks to null.
    if (h.source.lock() == mesh && h.revision == mesh->revision && h.joint_count == joint_count) return h.boxes;
    h.source = mesh;
    h.revision = mesh->revision;
    h.joint_count = joint_count;
    h.boxes.clear();
    const std::size_t n = mesh->positions.size();
    const bool skinned = joint_count > 0 && mesh->joints.size() == n && mesh->weights.size() == n;
    // Boxes start inverted, so the first vertex sets both ends and a joint without vertices fails
    // the lo <= hi test below.
    const glm::vec3 none(std::numeric_limits<float>::max());
    std::vector<std::pair<glm::vec3, glm::vec3>> by_joint(skinned ? joint_count : 1, {none, -none});
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t joint = 0;
        if (skinned) {
            // The joint that moves the vertex most; one out of range leaves it with the first.
            int best = 0;
            for (int k = 1; k < 4; ++k)
                if (mesh->weights[i][k] > mesh->weights[i][best]) best = k;
            joint = mesh->joints[i][best] < joint_count ? mesh->joints[i][best] : 0;
        }
        by_joint[joint].first = glm::min(by_joint[joint].first, mesh->positions[i]);
        by_joint[joint].second = glm::max(by_joint[joint].second, mesh->positions[i]);
    }
    for (std::size_t j = 0; j < by_joint.size(); ++j)
        if (by_joint[j].first.x <= by_joint[j].second.x)
            h.boxes.push_back({skinned ? static_cast<int>(j) : -1, by_joint[j].first, by_joint[j].second});
    return h.boxes;
}

void figure_extent::corners(const node& root, std::uint32_t culling_mask, std::vector<glm::vec3>& out) {
    out.clear();
    // World matrices once per node, as the renderer walks them.
    std::unordered_map<const node*, glm::mat4> world;
    const auto walk = [&](auto&& self, const node& n, const glm::mat4& parent) -> void {
        if (!n.active_self()) return;
        const glm::mat4 m = parent * n.local_matrix();
        world[&n] = m;
        for (const auto& child : n.children()) self(self, *child, m);
    };
    walk(walk, root, root.parent() ? root.parent()->world_matrix() : glm::mat4(1.0f));
    // A second pass, because a joint may come later in the walk than the mesh it moves.
    for (const auto& [n, m] : world) {
        // Masking with 31 keeps the shift defined. A layer left out hides only that node's own
        // meshes, not its children's.
        if (!(culling_mask & (1u << (n->layer() & 31)))) continue;
        for (const auto& c : n->components()) {
            if (!c->running()) continue;
            if (const auto* r = dynamic_cast<const mesh_renderer*>(c.get()); r && r->mesh) {
                for (const box& b : boxes_of(r->mesh, 0)) add_corners(m, b.lo, b.hi, out);
            } else if (const auto* s = dynamic_cast<const skinned_mesh*>(c.get())) {
                for (const skinned_mesh::part& p : s->parts) {
                    if (!p.geometry) continue;
                    for (const box& b : boxes_of(p.geometry, s->joints.size())) {
                        glm::mat4 carry = m;
                        if (b.joint >= 0) {
                            // In range for `joints`, as the boxes were built with that same count.
                            const auto j = static_cast<std::size_t>(b.joint);
                            // As the renderer does: a joint not met in the walk is never followed
                            // (it may be gone); its vertices stay with the mesh's node.
                            const auto it = world.find(s->joints[j]);
                            if (it != world.end()) carry = it->second;
                            // The inverse bind applies first, taking the corner from bind space
                            // into the joint's space.
                            if (j < s->inverse_bind.size()) carry = carry * s->inverse_bind[j];
                        }
                        add_corners(carry, b.lo, b.hi, out);
                    }
                }
            }
        }
    }
}

}  // namespace lumetta
