// Skins and the node hierarchy: transforms into scene space, parent links checked for multiple
// parents and cycles, the scene's roots, and every skinned mesh's joint indices against its skin.
#include <algorithm>
#include <cmath>

#include "platform/model/gltf_accessor_reader.h"
#include "platform/model/gltf_readers.h"

namespace lumetta::gltf_internal {

// Fills the asset's skins and nodes and converts their transforms to scene space. read_skins
// copies joint lists and inverse bind matrices; read_nodes links parents, reads transforms and
// checks mesh, skin and morph weight references, then tests the finished hierarchy for cycles and
// depth and picks the roots. read_nodes looks into out.meshes and out.skins, so both must be
// complete before it runs. The matrix mirror here edits a copy: a translation z of 5, held in
// r[3][2], becomes -5.
glm::mat4 mirror_z(const glm::mat4& m) {
    // S M S with S = diag(1, 1, -1, 1): negate row 2 and column 2 (the (2,2) entry twice, so kept).
    glm::mat4 r = m;
    for (int c = 0; c < 4; ++c) r[c][2] = -r[c][2];
    for (int row = 0; row < 4; ++row) r[2][row] = -r[2][row];
    return r;
}

namespace {

// The deepest level accepted, counting a root as level 0.
constexpr int max_depth = 256;

// Writes v.size() floats to `out` without a bound, so callers check the size or resize the target
// first. The test comes after the conversion, so a double that overflows float is refused too.
bool finite_array(const std::vector<double>& v, float* out) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        out[i] = static_cast<float>(v[i]);
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

// An affine matrix (already in scene space) into translation, rotation and scale.
bool decompose(const glm::mat4& m, model_node& n) {
    // glm indexes by column first, so these four entries are the bottom row, which is (0, 0, 0, 1)
    // in an affine matrix. Small rounding errors are tolerated.
    if (std::abs(m[0][3]) > 1e-6f || std::abs(m[1][3]) > 1e-6f || std::abs(m[2][3]) > 1e-6f ||
        std::abs(m[3][3] - 1.0f) > 1e-6f)
        return false;
    n.translation = glm::vec3(m[3]);
    glm::vec3 cols[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
    n.scale = {glm::length(cols[0]), glm::length(cols[1]), glm::length(cols[2])};
    // A collapsed axis has no direction to recover a rotation from, and the divisions below would
    // blow up.
    if (n.scale.x < 1e-12f || n.scale.y < 1e-12f || n.scale.z < 1e-12f) return false;
    // A negative determinant can't come from a rotation, so one axis must carry the sign, and x is
    // picked. Dividing by the negative scale.x then leaves a proper rotation: diag(1, -1, 1) turns
    // into scale (-1, 1, 1) with a half turn about z.
    if (glm::dot(glm::cross(cols[0], cols[1]), cols[2]) < 0.0f) n.scale.x = -n.scale.x;  // a mirroring matrix
    const glm::mat3 rot(cols[0] / n.scale.x, cols[1] / n.scale.y, cols[2] / n.scale.z);
    n.rotation = glm::normalize(glm::quat_cast(rot));
    return true;
}

// A matrix takes precedence, and translation, rotation and scale are then not looked at. Otherwise
// properties missing from the file keep the model_node defaults, which amount to the identity.
bool read_transform(load_context& ctx, const tinygltf::Node& src, const std::string& who, model_node& n) {
    if (!src.matrix.empty()) {
        if (src.matrix.size() != 16)
            return ctx.fail(who + " matrix has " + std::to_string(src.matrix.size()) + " numbers, expected 16");
        float f[16];
        if (!finite_array(src.matrix, f)) return ctx.fail(who + " matrix has a non-finite number");
        glm::mat4 m;
        // Element 13 lands in m[3][1], the y of the translation column.
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = f[i];  // glTF matrices are column-major too
        // Mirroring on both sides leaves the determinant's sign alone, so the change of handedness
        // doesn't make decompose see a mirrored node.
        if (!decompose(mirror_z(m), n)) return ctx.fail(who + " matrix is not an invertible affine transform");
        return true;
    }
    // Shared by the three properties below; the size checks keep finite_array within its four
    // floats.
    float f[4];
    if (!src.translation.empty()) {
        if (src.translation.size() != 3)
            return ctx.fail(who + " translation has " + std::to_string(src.translation.size()) + " numbers, expected 3");
        if (!finite_array(src.translation, f)) return ctx.fail(who + " translation is not finite");
        n.translation = mirror_z(glm::vec3(f[0], f[1], f[2]));
    }
    if (!src.rotation.empty()) {
        if (src.rotation.size() != 4)
            return ctx.fail(who + " rotation has " + std::to_string(src.rotation.size()) + " numbers, expected 4");
        if (!finite_array(src.rotation, f)) return ctx.fail(who + " rotation is not finite");
        // glTF stores quaternions as x, y, z, w while this glm constructor takes w first.
        const glm::quat q(f[3], f[0], f[1], f[2]);
        // Normalizing divides by the length, so a quaternion near zero has to be caught first.
        // Other lengths are accepted and normalized.
        if (glm::length(q) < 1e-6f) return ctx.fail(who + " rotation is a zero quaternion");
        n.rotation = mirror_z(glm::normalize(q));
    }
    if (!src.scale.empty()) {
        if (src.scale.size() != 3)
            return ctx.fail(who + " scale has " + std::to_string(src.scale.size()) + " numbers, expected 3");
        if (!finite_array(src.scale, f)) return ctx.fail(who + " scale is not finite");
        // Scale needs no mirroring: the sign change on both sides of a diagonal matrix cancels
        // out. Zero and negative factors are accepted here, while the matrix path refuses a zero
        // one.
        n.scale = {f[0], f[1], f[2]};
    }
    return true;
}

// Every JOINTS_0 value of the node's mesh must name one of its skin's joints. `max_joint` holds
// the largest joint index of each primitive (-1: none), so shared meshes are scanned once.
bool check_joints(load_context& ctx, const model_asset& out, const model_node& n, const std::string& who,
                  const std::vector<int>& max_joint) {
    const model_mesh& mesh = out.meshes[static_cast<std::size_t>(n.mesh)];
    for (std::size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
        // This primitive has no joint data, so it is fine with or without a skin.
        if (max_joint[pi] < 0) continue;
        const std::string mwho = "mesh '" + mesh.name + "'" + (mesh.primitives.size() > 1 ? " primitive " + std::to_string(pi) : "");
        if (n.skin < 0)
            return ctx.fail(who + " uses " + mwho + ", which has JOINTS_0, but the node has no skin");
        const model_skin& skin = out.skins[static_cast<std::size_t>(n.skin)];
        // The largest index decides for the whole primitive: with 20 joints, a maximum of 19
        // passes.
        if (static_cast<std::size_t>(max_joint[pi]) < skin.joints.size()) continue;
        const mesh_data& g = *mesh.primitives[pi].geometry;
        // Reached only when some index is too large; the scan finds the first such vertex so the
        // message can name it.
        for (std::size_t v = 0; v < g.joints.size(); ++v)
            for (int c = 0; c < 4; ++c)
                if (g.joints[v][c] >= skin.joints.size())
                    return ctx.fail(mwho + " JOINTS_0 element " + std::to_string(v) + " uses joint " +
                                    std::to_string(g.joints[v][c]) + ", but skin '" + skin.name + "' of " + who + " has " +
                                    std::to_string(skin.joints.size()) + " joints");
    }
    return true;
}

// Gives one list per mesh with one entry per primitive in the same order, so check_joints can use
// the primitive's index. It needs the meshes to be read already.
std::vector<std::vector<int>> largest_joints(const model_asset& out) {
    std::vector<std::vector<int>> result(out.meshes.size());
    for (std::size_t mi = 0; mi < out.meshes.size(); ++mi)
        for (const model_primitive& p : out.meshes[mi].primitives) {
            int largest = -1;
            for (const glm::u16vec4& j : p.geometry->joints)
                largest = std::max({largest, int{j.x}, int{j.y}, int{j.z}, int{j.w}});
            result[mi].push_back(largest);
        }
    return result;
}

}  // namespace

// Must run before read_nodes, which checks skin references and joint counts against out.skins.
bool read_skins(load_context& ctx, model_asset& out) {
    const auto& m = *ctx.model;
    out.skins.resize(m.skins.size());
    for (std::size_t si = 0; si < m.skins.size(); ++si) {
        const tinygltf::Skin& src = m.skins[si];
        model_skin& skin = out.skins[si];
        const std::string who = label("skin", static_cast<int>(si), src.name);
        skin.name = src.name.empty() ? "skin_" + std::to_string(si) : src.name;
        if (src.joints.empty()) return ctx.fail(who + " has no joints");
        for (int j : src.joints)
            if (j < 0 || static_cast<std::size_t>(j) >= m.nodes.size())
                return ctx.fail(who + " lists joint node " + std::to_string(j) + ", which does not exist (" +
                                std::to_string(m.nodes.size()) + " nodes)");
        skin.joints = src.joints;
        if (src.skeleton >= 0 && static_cast<std::size_t>(src.skeleton) >= m.nodes.size())
            return ctx.fail(who + " skeleton node " + std::to_string(src.skeleton) + " does not exist");
        skin.skeleton = src.skeleton;
        if (src.inverseBindMatrices < 0) {
            // Without an accessor the matrices default to the identity, which mirroring would
            // leave unchanged.
            skin.inverse_bind.assign(skin.joints.size(), glm::mat4(1.0f));
            continue;
        }
        std::vector<float> flat;
        int comps = 0;
        if (!read_floats(ctx, src.inverseBindMatrices, who + " inverseBindMatrices", {mat4, f32}, flat, comps))
            return false;
        const std::size_t count = flat.size() / 16;
        // Too few matrices is an error; surplus ones are ignored, since only the first
        // joints.size() are copied below.
        if (count < skin.joints.size())
            return ctx.fail(who + " has " + std::to_string(count) + " inverse bind matrices for " +
                            std::to_string(skin.joints.size()) + " joints");
        skin.inverse_bind.resize(skin.joints.size());
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            glm::mat4 ibm;
            // Each matrix takes 16 floats in column-major order, so joint 2 starts at flat[32].
            for (int i = 0; i < 16; ++i) ibm[i / 4][i % 4] = flat[j * 16 + static_cast<std::size_t>(i)];
            skin.inverse_bind[j] = mirror_z(ibm);
        }
    }
    return true;
}

bool read_nodes(load_context& ctx, model_asset& out) {
    const auto& m = *ctx.model;
    const std::size_t count = m.nodes.size();
    out.nodes.resize(count);
    // Built for all nodes up front, because an error can name a child or parent other than the
    // node being read.
    std::vector<std::string> labels(count);
    // Computed once here, so that several nodes using one mesh don't each scan its vertices.
    const std::vector<std::vector<int>> max_joint = largest_joints(out);
    for (std::size_t i = 0; i < count; ++i) {
        labels[i] = label("node", static_cast<int>(i), m.nodes[i].name);
        out.nodes[i].name = m.nodes[i].name.empty() ? "node_" + std::to_string(i) : m.nodes[i].name;
    }

    for (std::size_t i = 0; i < count; ++i) {
        const tinygltf::Node& src = m.nodes[i];
        model_node& n = out.nodes[i];
        const std::string& who = labels[i];
        for (int c : src.children) {
            if (c < 0 || static_cast<std::size_t>(c) >= count)
                return ctx.fail(who + " lists child " + std::to_string(c) + ", which does not exist (" +
                                std::to_string(count) + " nodes)");
            if (static_cast<std::size_t>(c) == i) return ctx.fail(who + " lists itself as a child");
            // The child may come later in the loop, so its parent link can be set before its own
            // turn. This works because all nodes were allocated above with parent -1.
            model_node& child = out.nodes[static_cast<std::size_t>(c)];
            // A set parent means the child was already claimed. A node that lists the same child
            // twice is caught here too.
            if (child.parent >= 0)
                return ctx.fail(labels[static_cast<std::size_t>(c)] + " is a child of both " +
                                labels[static_cast<std::size_t>(child.parent)] + " and " + who);
            child.parent = static_cast<int>(i);
            n.children.push_back(c);
        }
        if (!read_transform(ctx, src, who, n)) return false;
        if (src.mesh >= 0) {
            if (static_cast<std::size_t>(src.mesh) >= out.meshes.size())
                return ctx.fail(who + " uses mesh " + std::to_string(src.mesh) + ", which does not exist (" +
                                std::to_string(out.meshes.size()) + " meshes)");
            n.mesh = src.mesh;
        }
        if (src.skin >= 0) {
            if (static_cast<std::size_t>(src.skin) >= out.skins.size())
                return ctx.fail(who + " uses skin " + std::to_string(src.skin) + ", which does not exist (" +
                                std::to_string(out.skins.size()) + " skins)");
            // n.mesh was set just above, so this test depends on the mesh being handled before the
            // skin.
            if (n.mesh < 0) return ctx.fail(who + " has a skin but no mesh");
            n.skin = src.skin;
        }
        if (!src.weights.empty()) {
            // A node without a mesh counts as having no targets, so weights on it are refused.
            const std::size_t targets = n.mesh >= 0 ? out.meshes[static_cast<std::size_t>(n.mesh)].target_names.size() : 0;
            if (src.weights.size() != targets)
                return ctx.fail(who + " has " + std::to_string(src.weights.size()) + " morph weights but its mesh has " +
                                std::to_string(targets) + " morph targets");
            n.default_weights.resize(targets);
            if (!finite_array(src.weights, n.default_weights.data()))
                return ctx.fail(who + " morph weights are not finite");
        }
        // Needs n.mesh and n.skin to be final, so it comes last for the node.
        if (n.mesh >= 0 && !check_joints(ctx, out, n, who, max_joint[static_cast<std::size_t>(n.mesh)])) return false;
    }

    // With one parent each, a cycle is a parent chain that comes back to itself. Each chain is
    // walked once: 1 marks the chain being walked, 2 a node known to reach a root.
    std::vector<std::uint8_t> state(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        int p = static_cast<int>(i);
        // The walk stops at a root, at a node cleared earlier or at one from this same walk. Only
        // the last case, state 1, is a cycle.
        while (p >= 0 && state[static_cast<std::size_t>(p)] == 0) {
            state[static_cast<std::size_t>(p)] = 1;
            p = out.nodes[static_cast<std::size_t>(p)].parent;
        }
        if (p >= 0 && state[static_cast<std::size_t>(p)] == 1)
            return ctx.fail(labels[static_cast<std::size_t>(p)] + " is part of a cycle of node children");
        // Walks the same chain again and clears it, so later walks that reach it stop there and
        // the total work stays linear in the node count.
        for (int q = static_cast<int>(i); q >= 0 && state[static_cast<std::size_t>(q)] == 1;
             q = out.nodes[static_cast<std::size_t>(q)].parent)
            state[static_cast<std::size_t>(q)] = 2;
    }

    // Scene graphs recurse over their nodes; a file has no business nesting deeper than this.
    std::vector<int> depth(count, -1);
    std::vector<int> chain;
    for (std::size_t i = 0; i < count; ++i) {
        chain.clear();
        int p = static_cast<int>(i);
        // Climbs to the nearest ancestor of known depth. It would not end on a cycle, so the check
        // above has to come first.
        while (p >= 0 && depth[static_cast<std::size_t>(p)] < 0) {
            chain.push_back(p);
            p = out.nodes[static_cast<std::size_t>(p)].parent;
        }
        // Starting from -1 gives a root depth 0. For a chain 5, 3, 1 with node 1 as the root, the
        // reverse pass assigns 0 to node 1, 1 to node 3 and 2 to node 5.
        int d = p >= 0 ? depth[static_cast<std::size_t>(p)] : -1;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) depth[static_cast<std::size_t>(*it)] = ++d;
        // Testing only node i is enough, because the ancestors filled in on the same pass are
        // shallower.
        if (depth[i] > max_depth)
            return ctx.fail(labels[i] + " is nested " + std::to_string(depth[i]) + " levels deep; the loader reads up to " +
                            std::to_string(max_depth));
    }

    if (!m.scenes.empty()) {
        // Only one scene is used: the file's default, or the first if none is set.
        const int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (static_cast<std::size_t>(scene) >= m.scenes.size())
            return ctx.fail("the default scene " + std::to_string(scene) + " does not exist (" +
                            std::to_string(m.scenes.size()) + " scenes)");
        std::vector<bool> listed(count, false);
        for (int r : m.scenes[static_cast<std::size_t>(scene)].nodes) {
            if (r < 0 || static_cast<std::size_t>(r) >= count)
                return ctx.fail("scene " + std::to_string(scene) + " lists node " + std::to_string(r) +
                                ", which does not exist (" + std::to_string(count) + " nodes)");
            const auto ri = static_cast<std::size_t>(r);
            // A listed node must be a top node; otherwise it would be reached both as a root and
            // through its parent.
            if (out.nodes[ri].parent >= 0)
                return ctx.fail("scene " + std::to_string(scene) + " lists " + labels[ri] + ", which is a child of " +
                                labels[static_cast<std::size_t>(out.nodes[ri].parent)]);
            if (listed[ri]) return ctx.fail("scene " + std::to_string(scene) + " lists " + labels[ri] + " twice");
            listed[ri] = true;
            out.roots.push_back(r);
        }
    } else {
        // With no scene to go by, all nodes without a parent become roots, in index order.
        for (std::size_t i = 0; i < count; ++i)
            if (out.nodes[i].parent < 0) out.roots.push_back(static_cast<int>(i));
    }
    return true;
}

}  // namespace lumetta::gltf_internal
