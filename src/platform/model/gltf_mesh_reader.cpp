// Meshes: primitives to triangle lists in scene space, morph targets and their names.
#include <cmath>

#include "platform/model/gltf_accessor_reader.h"
#include "platform/model/gltf_readers.h"

namespace lumetta::gltf_internal {

namespace {

int attribute(const std::map<std::string, int>& attributes, const char* name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? -1 : it->second;
}

// Only serves the error message for modes that read_primitive rejects, so the triangle modes have
// no case here.
const char* mode_name(int mode) {
    switch (mode) {
        case TINYGLTF_MODE_POINTS: return "points";
        case TINYGLTF_MODE_LINE: return "lines";
        case TINYGLTF_MODE_LINE_LOOP: return "line loop";
        case TINYGLTF_MODE_LINE_STRIP: return "line strip";
        default: return "unknown";
    }
}

// Later loops index the attribute arrays by vertex number up to the POSITION count, so a shorter
// array has to be refused before it is used.
bool same_count(load_context& ctx, const std::string& who, const char* what, std::size_t count, std::size_t vertices) {
    if (count == vertices) return true;
    return ctx.fail(who + " " + what + " has " + std::to_string(count) + " elements but POSITION has " +
                    std::to_string(vertices));
}

// Strips and fans become lists; glTF winding (counter-clockwise) is kept here and flipped later.
bool to_triangle_list(load_context& ctx, const std::string& who, int mode, std::vector<std::uint32_t>& indices) {
    // A list is already in the target form and stays untouched; an empty one passes too, since 0
    // is a multiple of 3.
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        if (indices.size() % 3 != 0)
            return ctx.fail(who + " has " + std::to_string(indices.size()) + " indices, not a multiple of 3");
        return true;
    }
    // This also keeps the unsigned size() - 2 below from wrapping around.
    if (indices.size() < 3) return ctx.fail(who + " has fewer than 3 indices");
    std::vector<std::uint32_t> list;
    // N indices give N - 2 triangles: 5 indices make 3 triangles, so 9 entries.
    list.reserve((indices.size() - 2) * 3);
    for (std::size_t i = 0; i + 2 < indices.size(); ++i) {
        if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
            // Consecutive strip triangles alternate in winding, so odd ones swap their first two
            // corners. Indices 0 1 2 3 become (0, 1, 2) and (2, 1, 3), both turning the same way.
            const bool odd = (i & 1) != 0;
            list.insert(list.end(), {indices[i + (odd ? 1 : 0)], indices[i + (odd ? 0 : 1)], indices[i + 2]});
        } else {
            // Only fans get here, because read_primitive has refused the other modes. All
            // triangles share the first index: 0 1 2 3 becomes (0, 1, 2) and (0, 2, 3).
            list.insert(list.end(), {indices[0], indices[i + 1], indices[i + 2]});
        }
    }
    indices.swap(list);
    return true;
}

// Builds smooth normals by summing the face normals around each vertex and normalizing the sums.
// It expects in-range indices that form a triangle list, with positions and winding already in
// scene space.
void compute_normals(mesh_data& mesh) {
    mesh.normals.assign(mesh.positions.size(), glm::vec3(0.0f));
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        // Scene winding is clockwise seen from the front, so this cross product points out of the
        // front; its length weights each face by its area.
        const glm::vec3 n = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        mesh.normals[a] += n;
        mesh.normals[b] += n;
        mesh.normals[c] += n;
    }
    for (glm::vec3& n : mesh.normals) {
        const float len = glm::length(n);
        // A vertex that no triangle uses, or whose face normals cancel out, has a sum near zero;
        // it gets the up vector instead of a division by zero.
        n = len > 1e-20f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

bool read_primitive(load_context& ctx, const tinygltf::Primitive& prim, const std::string& who,
                    std::size_t material_count, std::size_t target_count, const std::vector<std::string>& target_names,
                    model_primitive& out) {
    // The caller's primitive shares this object from the start, so what is filled in through
    // `mesh` below shows up in out.geometry as well.
    auto mesh = std::make_shared<mesh_data>();
    out.geometry = mesh;

    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        prim.mode != TINYGLTF_MODE_TRIANGLE_FAN)
        return ctx.fail(who + " has mode " + std::to_string(prim.mode) + " (" + mode_name(prim.mode) +
                        "); only triangles, strips and fans are read");
    // A negative index passes through and means the default material.
    if (prim.material >= 0 && static_cast<std::size_t>(prim.material) >= material_count)
        return ctx.fail(who + " uses material " + std::to_string(prim.material) + ", which does not exist (" +
                        std::to_string(material_count) + " materials)");
    out.material = prim.material;

    const int position = attribute(prim.attributes, "POSITION");
    if (position < 0) return ctx.fail(who + " has no POSITION attribute");
    if (!read_vec3(ctx, position, who + " POSITION", mesh->positions)) return false;
    // The vertex count that the other attributes, the morph targets and the indices are measured
    // against.
    const std::size_t n = mesh->positions.size();

    if (const int normal = attribute(prim.attributes, "NORMAL"); normal >= 0) {
        if (!read_vec3(ctx, normal, who + " NORMAL", mesh->normals)) return false;
        if (!same_count(ctx, who, "NORMAL", mesh->normals.size(), n)) return false;
    }
    if (const int uv = attribute(prim.attributes, "TEXCOORD_0"); uv >= 0) {
        std::vector<float> flat;
        int comps = 0;
        if (!read_floats(ctx, uv, who + " TEXCOORD_0", {vec2, f32 | u8 | u16 | normalized_ints}, flat, comps))
            return false;
        // The values are flat, two floats per vertex, hence the division: 8 floats stand for 4
        // vertices.
        if (!same_count(ctx, who, "TEXCOORD_0", flat.size() / 2, n)) return false;
        mesh->uvs.resize(n);
        // glTF puts uv (0, 0) at the image's top-left; ours is the bottom-left, as on every mesh.
        for (std::size_t i = 0; i < n; ++i) mesh->uvs[i] = {flat[2 * i], 1.0f - flat[2 * i + 1]};
    }

    const int joints = attribute(prim.attributes, "JOINTS_0"), weights = attribute(prim.attributes, "WEIGHTS_0");
    // Joint indices and weights are meaningless without each other, so having just one of them is
    // an error, while having neither leaves the mesh unskinned.
    if ((joints >= 0) != (weights >= 0))
        return ctx.fail(who + " has " + (joints >= 0 ? "JOINTS_0 without WEIGHTS_0" : "WEIGHTS_0 without JOINTS_0"));
    if (joints >= 0) {
        std::vector<std::uint32_t> j;
        if (!read_uints(ctx, joints, who + " JOINTS_0", {vec4, u8 | u16}, j)) return false;
        if (!same_count(ctx, who, "JOINTS_0", j.size() / 4, n)) return false;
        std::vector<float> w;
        int comps = 0;
        if (!read_floats(ctx, weights, who + " WEIGHTS_0", {vec4, f32 | u8 | u16 | normalized_ints}, w, comps))
            return false;
        if (!same_count(ctx, who, "WEIGHTS_0", w.size() / 4, n)) return false;
        mesh->joints.resize(n);
        mesh->weights.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Narrowing to 16 bits loses nothing, since the accessor was limited to 8-bit and
            // 16-bit components. Whether the joints exist in a skin is checked in read_nodes,
            // where a node pairs the mesh with its skin.
            mesh->joints[i] = glm::u16vec4(j[4 * i], j[4 * i + 1], j[4 * i + 2], j[4 * i + 3]);
            mesh->weights[i] = {w[4 * i], w[4 * i + 1], w[4 * i + 2], w[4 * i + 3]};
        }
    }

    if (prim.indices >= 0) {
        if (!read_uints(ctx, prim.indices, who + " indices", {scalar, u8 | u16 | u32}, mesh->indices)) return false;
        // This must come before compute_normals, which uses the indices to address positions and
        // normals without a check of its own.
        for (std::size_t i = 0; i < mesh->indices.size(); ++i)
            if (mesh->indices[i] >= n)
                return ctx.fail(who + " index " + std::to_string(i) + " is " + std::to_string(mesh->indices[i]) +
                                ", not below the vertex count " + std::to_string(n));
    } else {
        // Without an index accessor the vertices are used in stored order, so 0, 1, 2, ... lets
        // strips and fans take the same path as indexed primitives.
        mesh->indices.resize(n);
        for (std::size_t i = 0; i < n; ++i) mesh->indices[i] = static_cast<std::uint32_t>(i);
    }
    if (!to_triangle_list(ctx, who, prim.mode, mesh->indices)) return false;

    // Names and default weights are held once per mesh and shared by its primitives, so the
    // primitives have to agree on the number of targets.
    if (prim.targets.size() != target_count)
        return ctx.fail(who + " has " + std::to_string(prim.targets.size()) + " morph targets but the mesh's first primitive has " +
                        std::to_string(target_count));
    mesh->targets.resize(target_count);
    for (std::size_t t = 0; t < target_count; ++t) {
        morph_target& target = mesh->targets[t];
        target.name = target_names[t];
        const std::string twho = who + " target " + std::to_string(t) + " ('" + target.name + "')";
        if (const int p = attribute(prim.targets[t], "POSITION"); p >= 0) {
            if (!read_vec3(ctx, p, twho + " POSITION", target.position_deltas)) return false;
            if (!same_count(ctx, twho, "POSITION", target.position_deltas.size(), n)) return false;
        } else {
            // A target that doesn't move positions still gets one zero delta per vertex, so
            // position_deltas has n entries for every target. normal_deltas, in contrast, stays
            // empty when the target has no NORMAL.
            target.position_deltas.assign(n, glm::vec3(0.0f));
        }
        if (const int nn = attribute(prim.targets[t], "NORMAL"); nn >= 0) {
            if (!read_vec3(ctx, nn, twho + " NORMAL", target.normal_deltas)) return false;
            if (!same_count(ctx, twho, "NORMAL", target.normal_deltas.size(), n)) return false;
        }
    }

    // Into scene space: mirror Z, then flip the winding so front faces stay front.
    for (glm::vec3& p : mesh->positions) p = mirror_z(p);
    for (glm::vec3& v : mesh->normals) v = mirror_z(v);
    // Deltas are added to mirrored vectors, so they need the same mirroring: a delta of (0, 0, 1)
    // has to become (0, 0, -1).
    for (morph_target& t : mesh->targets) {
        for (glm::vec3& d : t.position_deltas) d = mirror_z(d);
        for (glm::vec3& d : t.normal_deltas) d = mirror_z(d);
    }
    // Mirroring one axis reverses the apparent winding, and swapping two corners restores it: (0,
    // 1, 2) becomes (0, 2, 1).
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) std::swap(mesh->indices[i + 1], mesh->indices[i + 2]);
    // Runs last because the cross product in compute_normals relies on the mirrored positions and
    // the flipped winding. Normals from the file are kept as they are.
    if (mesh->normals.empty()) compute_normals(*mesh);
    return true;
}

// Produces exactly `count` names, from the mesh's extras or generated, so that read_primitive can
// index them by target number.
bool read_target_names(load_context& ctx, const tinygltf::Mesh& mesh, const std::string& who, std::size_t count,
                       std::vector<std::string>& names) {
    names.clear();
    if (mesh.extras.IsObject() && mesh.extras.Has("targetNames")) {
        const tinygltf::Value& list = mesh.extras.Get("targetNames");
        if (!list.IsArray()) return ctx.fail(who + " extras.targetNames is not an array");
        // Names match targets by position alone, so a list of another length can't be assigned and
        // is refused.
        if (list.ArrayLen() != count)
            return ctx.fail(who + " extras.targetNames has " + std::to_string(list.ArrayLen()) + " names for " +
                            std::to_string(count) + " morph targets");
        for (std::size_t i = 0; i < count; ++i) {
            const tinygltf::Value& v = list.Get(static_cast<int>(i));
            if (!v.IsString()) return ctx.fail(who + " extras.targetNames[" + std::to_string(i) + "] is not a string");
            names.push_back(v.Get<std::string>());
        }
        return true;
    }
    // Two unnamed targets become target_0 and target_1.
    for (std::size_t i = 0; i < count; ++i) names.push_back("target_" + std::to_string(i));
    return true;
}

}  // namespace

bool read_meshes(load_context& ctx, model_asset& out) {
    const auto& m = *ctx.model;
    out.meshes.resize(m.meshes.size());
    for (std::size_t mi = 0; mi < m.meshes.size(); ++mi) {
        const tinygltf::Mesh& src = m.meshes[mi];
        model_mesh& mesh = out.meshes[mi];
        const std::string who = label("mesh", static_cast<int>(mi), src.name);
        mesh.name = src.name.empty() ? "mesh_" + std::to_string(mi) : src.name;
        if (src.primitives.empty()) return ctx.fail(who + " has no primitives");

        // The first primitive sets the count for the whole mesh; read_primitive holds the others
        // to it. Reading [0] relies on the empty check above.
        const std::size_t targets = src.primitives[0].targets.size();
        if (!read_target_names(ctx, src, who, targets, mesh.target_names)) return false;
        if (!src.weights.empty() && src.weights.size() != targets)
            return ctx.fail(who + " has " + std::to_string(src.weights.size()) + " default weights for " +
                            std::to_string(targets) + " morph targets");
        // Targets start at zero strength, which is what remains when the file gives no weights.
        mesh.default_weights.assign(targets, 0.0f);
        for (std::size_t i = 0; i < src.weights.size(); ++i) {
            mesh.default_weights[i] = static_cast<float>(src.weights[i]);
            // Tested after the conversion, because a finite double such as 1e39 is too large for a
            // float.
            if (!std::isfinite(mesh.default_weights[i]))
                return ctx.fail(who + " default weight " + std::to_string(i) + " is not finite");
        }

        mesh.primitives.resize(src.primitives.size());
        for (std::size_t pi = 0; pi < src.primitives.size(); ++pi) {
            // The primitive number appears in messages, and in the geometry name below, only when
            // the mesh has more than one primitive.
            const std::string pwho = src.primitives.size() > 1 ? who + " primitive " + std::to_string(pi) : who;
            if (!read_primitive(ctx, src.primitives[pi], pwho, out.materials.size(), targets, mesh.target_names,
                                mesh.primitives[pi]))
                return false;
            // Has to follow read_primitive, which creates the geometry object.
            mesh.primitives[pi].geometry->name =
                src.primitives.size() > 1 ? mesh.name + "." + std::to_string(pi) : mesh.name;
        }
    }
    return true;
}

}  // namespace lumetta::gltf_internal
