// Fuzzes the glTF loader: any bytes must give either an error naming the file or an asset whose
// every index points inside it (what instancing and the renderer rely on without checking).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/model/gltf_loader.h"
#include "platform/model/model_description.h"

namespace {

// Calls abort instead of using assert, so the checks stay active in builds that define NDEBUG, and
// the fuzzer records a failure as a crash.
void require(bool ok) {
    if (!ok) std::abort();
}

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void check_asset(const lumetta::model_asset& a) {
    const auto nodes = a.nodes.size();
    // The range test must come first, as && then stops before a bad index reaches a.nodes. A root
    // may not have a parent.
    for (int r : a.roots) require(r >= 0 && static_cast<std::size_t>(r) < nodes && a.nodes[static_cast<std::size_t>(r)].parent < 0);
    for (std::size_t i = 0; i < nodes; ++i) {
        const lumetta::model_node& n = a.nodes[i];
        // Only the upper bound is tested, because a negative parent means none. The size is cast
        // to int since comparing -1 with an unsigned size would turn it into a huge number.
        require(n.parent < static_cast<int>(nodes));
        // Links must agree in both directions: each child listed by node i has to name i as its
        // parent.
        for (int c : n.children)
            require(c >= 0 && static_cast<std::size_t>(c) < nodes && a.nodes[static_cast<std::size_t>(c)].parent == static_cast<int>(i));
        require(n.mesh < static_cast<int>(a.meshes.size()) && n.skin < static_cast<int>(a.skins.size()));
        require(finite(n.translation) && finite(n.scale) && std::isfinite(n.rotation.w));
        // Vertex joints index the skin's joint list, not the nodes, so their limit is known only
        // where a node pairs a mesh with a skin. A skin of 3 joints allows 0 to 2, in all four
        // components.
        if (n.skin >= 0) {
            const std::size_t joints = a.skins[static_cast<std::size_t>(n.skin)].joints.size();
            for (const auto& p : a.meshes[static_cast<std::size_t>(n.mesh)].primitives)
                for (const auto& j : p.geometry->joints) require(j.x < joints && j.y < joints && j.z < joints && j.w < joints);
        }
    }
    for (const lumetta::model_mesh& m : a.meshes) {
        require(m.default_weights.size() == m.target_names.size());
        for (const auto& p : m.primitives) {
            const lumetta::mesh_data& g = *p.geometry;
            const std::size_t n = g.positions.size();
            require(g.normals.size() == n && (g.uvs.empty() || g.uvs.size() == n) && g.joints.size() == g.weights.size());
            require(g.indices.size() % 3 == 0);
            // With no positions, n is 0 and no index can pass, so the index list must be empty
            // too.
            for (std::uint32_t i : g.indices) require(i < n);
            for (const auto& v : g.positions) require(finite(v));
            // Every primitive carries the mesh's full set of morph targets, each with one delta
            // per vertex.
            require(g.targets.size() == m.target_names.size());
            for (const auto& t : g.targets) require(t.position_deltas.size() == n);
            require(p.material < static_cast<int>(a.materials.size()));
        }
    }
    for (const lumetta::model_skin& s : a.skins) {
        require(s.inverse_bind.size() == s.joints.size());
        for (int j : s.joints) require(j >= 0 && static_cast<std::size_t>(j) < nodes);
    }
    for (const lumetta::anim_clip& c : a.clips)
        for (const lumetta::anim_channel& ch : c.channels) {
            require(ch.node >= 0 && static_cast<std::size_t>(ch.node) < nodes && !ch.times.empty());
            // Equal neighbouring times are allowed; only a step backwards fails.
            for (std::size_t k = 1; k < ch.times.size(); ++k) require(ch.times[k] >= ch.times[k - 1]);
            // Weights are stored flat, target_count values per key: 3 keys and 2 targets need 6.
            // Other paths hold one value per key.
            if (ch.path == lumetta::anim_path::weights)
                require(ch.weights.size() == ch.times.size() * static_cast<std::size_t>(ch.target_count));
            else
                require(ch.values.size() == ch.times.size());
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const lumetta::load_result r = lumetta::load_gltf_memory(data, size, "fuzz.glb");
    if (!r.asset) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        require(r.error.rfind("fuzz.glb: ", 0) == 0);
        return 0;
    }
    require(r.error.empty());
    check_asset(*r.asset);
    require(!lumetta::describe_model(*r.asset).empty());
    return 0;
}
