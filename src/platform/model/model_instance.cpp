/*
 * Builds scene nodes from a model in passes: check the asset, create the nodes, attach the meshes,
 * then hand the clips to an animator. The check finishes before anything is created, and the later
 * passes index without range tests because of it. A vector holding the created node for each model
 * node index links the passes. Meshes wait until all nodes exist, since a skin may name a joint
 * that is created after the node carrying the mesh.
 */
#include "platform/model/model_instance.h"

#include <filesystem>

#include "platform/engine_log.h"
#include "platform/model/animator.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

bool in_range(int i, std::size_t size) { return i >= 0 && static_cast<std::size_t>(i) < size; }

// The loader guarantees all of this; an asset built by hand may not, and the renderer trusts it.
// Also marks which nodes hang below the roots.
std::string check(const model_asset& a, std::vector<bool>& reached) {
    const std::size_t n = a.nodes.size();
    reached.assign(n, false);
    std::vector<int> stack;
    for (int r : a.roots) {
        if (!in_range(r, n)) return "root " + std::to_string(r) + " is not a node";
        stack.push_back(r);
    }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        // A node may hang in only one place. One listed under two parents, listed twice as a root
        // or lying on a cycle is popped a second time and refused here, which also guarantees that
        // the loop ends.
        if (reached[static_cast<std::size_t>(i)]) return "node " + std::to_string(i) + " is reached twice";
        reached[static_cast<std::size_t>(i)] = true;
        for (int c : a.nodes[static_cast<std::size_t>(i)].children) {
            if (!in_range(c, n)) return "node " + std::to_string(i) + " has child " + std::to_string(c) + ", not a node";
            stack.push_back(c);
        }
    }
    // Runs after the walk because a joint may be any node, so `reached` must be complete.
    for (std::size_t i = 0; i < n; ++i) {
        const model_node& node = a.nodes[i];
        if (node.mesh >= 0 && !in_range(node.mesh, a.meshes.size())) return "node " + std::to_string(i) + " has no mesh " + std::to_string(node.mesh);
        if (node.skin >= 0 && !in_range(node.skin, a.skins.size())) return "node " + std::to_string(i) + " has no skin " + std::to_string(node.skin);
        // Nodes outside the scene or without a mesh get no component, so only their index ranges
        // matter.
        if (!reached[i] || node.mesh < 0) continue;
        const model_mesh& mesh = a.meshes[static_cast<std::size_t>(node.mesh)];
        // Without a skin the count is 0, so even joint index 0 in the geometry is refused.
        const std::size_t joints = node.skin >= 0 ? a.skins[static_cast<std::size_t>(node.skin)].joints.size() : 0;
        for (const model_primitive& p : mesh.primitives) {
            if (!p.geometry) return "mesh '" + mesh.name + "' has a primitive without geometry";
            if (p.material >= 0 && !in_range(p.material, a.materials.size())) return "mesh '" + mesh.name + "' uses a missing material";
            for (const glm::u16vec4& j : p.geometry->joints)
                if (j.x >= joints || j.y >= joints || j.z >= joints || j.w >= joints)
                    return "mesh '" + mesh.name + "' uses joints its node's skin does not have";
        }
        if (node.skin >= 0) {
            const model_skin& skin = a.skins[static_cast<std::size_t>(node.skin)];
            if (skin.inverse_bind.size() != skin.joints.size()) return "skin '" + skin.name + "' has the wrong number of inverse binds";
            // A joint outside the scene would have no created node, leaving a null entry in the
            // component's joint list.
            for (int j : skin.joints)
                if (!in_range(j, n) || !reached[static_cast<std::size_t>(j)])
                    return "skin '" + skin.name + "' has joint " + std::to_string(j) + ", which is not in the scene";
        }
    }
    return {};
}

void add_mesh(node& n, const model_asset& a, const model_node& src, const std::vector<node*>& nodes) {
    const model_mesh& mesh = a.meshes[static_cast<std::size_t>(src.mesh)];
    auto& sm = n.add_component<skinned_mesh>();
    // Primitives with the same material index share a slot: indices 4, 2, 4 give slots 0, 1, 0.
    // Those using -1 likewise share one default material.
    std::vector<int> slot_of;  // component material slot -> model material index
    for (const model_primitive& p : mesh.primitives) {
        int slot = -1;
        for (std::size_t s = 0; s < slot_of.size(); ++s)
            if (slot_of[s] == p.material) slot = static_cast<int>(s);
        if (slot < 0) {
            slot = static_cast<int>(slot_of.size());
            slot_of.push_back(p.material);
            material m = p.material >= 0 ? a.materials[static_cast<std::size_t>(p.material)] : material{};
            if (p.material < 0) m.name = "default";
            sm.materials.push_back(std::move(m));
        }
        sm.parts.push_back({p.geometry, slot});
    }
    if (src.skin >= 0) {
        const model_skin& skin = a.skins[static_cast<std::size_t>(src.skin)];
        // Order is kept, because the geometry's joint indices and the inverse binds both refer to
        // positions in this list.
        for (int j : skin.joints) sm.joints.push_back(nodes[static_cast<std::size_t>(j)]);
        sm.inverse_bind = skin.inverse_bind;
    }
    // The node's own weights replace the mesh's as a whole, with no merging. The scaling below
    // works on a copy, turning 0.25 into 25.
    std::vector<float> weights = src.default_weights.empty() ? mesh.default_weights : src.default_weights;
    for (float& w : weights) w *= 100.0f;
    sm.set_blend_shapes(mesh.target_names, std::move(weights));
}

}  // namespace

node* instantiate_model(world& w, const model_asset& a, node* parent, engine_log& log) {
    std::vector<bool> reached;
    if (const std::string fault = check(a, reached); !fault.empty()) {
        log.error(a.file + ": cannot place the model in the scene: " + fault);
        return nullptr;
    }
    node* root = parent;
    if (!root) {
        // A file models/fox.glb gives a root named fox.
        std::string name = std::filesystem::path(a.file).stem().string();
        root = w.create_node(name.empty() ? "model" : name);
    }

    // Depth first with an explicit stack: hierarchies from files can be deep.
    std::vector<node*> nodes(a.nodes.size(), nullptr);
    std::vector<std::pair<int, node*>> stack;
    // Pushed in reverse so that the stack pops them in the asset's order; the children below are
    // handled the same way.
    for (auto it = a.roots.rbegin(); it != a.roots.rend(); ++it) stack.emplace_back(*it, root);
    while (!stack.empty()) {
        const auto [index, under] = stack.back();
        stack.pop_back();
        const model_node& src = a.nodes[static_cast<std::size_t>(index)];
        node* n = under->create_child(src.name);
        n->set_layer(root->layer());
        n->set_local_position(src.translation);
        n->set_local_rotation(src.rotation);
        n->set_local_scale(src.scale);
        // Entries for nodes outside the scene stay null, which the mesh pass tests for.
        nodes[static_cast<std::size_t>(index)] = n;
        for (auto it = src.children.rbegin(); it != src.children.rend(); ++it) stack.emplace_back(*it, n);
    }

    for (std::size_t i = 0; i < a.nodes.size(); ++i)
        if (nodes[i] && a.nodes[i].mesh >= 0) add_mesh(*nodes[i], a, a.nodes[i], nodes);

    animator* anim = root->get<animator>();
    if (!anim) anim = &root->add_component<animator>();
    // Each clip is copied, so the animator does not depend on the asset staying alive. `nodes`
    // goes along in the asset's node order.
    for (const anim_clip& clip : a.clips) anim->add_state(std::make_shared<anim_clip>(clip), nodes);
    return root;
}

}  // namespace lumetta
