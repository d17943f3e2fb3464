/*
 * Turns a triangle mesh into the particles and links a cloth is solved on. Vertices are snapped to
 * a grid and merged by cell, the triangles are rewritten in particle numbers, and an edge table
 * built from those gives first the stretch links and then the bend links. The order matters: edges
 * must be found after welding, or the two sides of a seam would count as separate borders, and the
 * bend links need the finished table to leave out pairs that are edges already.
 */
#include "platform/cloth/cloth_topology.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace lumetta {

namespace {

using cell = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

// Rounds to the nearest grid point, so with a size of 0.01 both 0.123 and 0.118 fall in cell 12.
cell cell_of(const glm::vec3& p, float size) {
    return {static_cast<std::int64_t>(std::llround(p.x / size)), static_cast<std::int64_t>(std::llround(p.y / size)),
            static_cast<std::int64_t>(std::llround(p.z / size))};
}

// The smaller index goes in the upper half, so 7-3 and 3-7 give one key; neighbouring triangles
// usually run along their shared edge in opposite directions.
std::uint64_t edge_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t{a} << 32) | b;
}

}  // namespace

cloth_topology build_cloth_topology(const mesh_data& mesh, float weld_m) {
    cloth_topology t;
    const std::size_t n = mesh.positions.size();
    // A weld distance of zero or less would break the division in cell_of.
    const float size = weld_m > 0.0f ? weld_m : 1e-5f;

    // Weld: vertices sorted by their cell; a run of one cell is one particle, numbered in the order
    // its first vertex appears so particles follow the file's vertex order.
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<cell> cells(n);
    for (std::size_t i = 0; i < n; ++i) cells[i] = cell_of(mesh.positions[i], size);
    // Being stable, the sort leaves vertices of one cell in rising order, so each run starts with
    // its lowest vertex.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return cells[a] < cells[b]; });
    // For three vertices where 0 and 2 share a cell, order becomes 0, 2, 1 or 1, 0, 2, and
    // first_of is 0, 1, 0 either way.
    std::vector<std::uint32_t> first_of(n);
    for (std::size_t k = 0; k < n; ++k)
        first_of[order[k]] = (k > 0 && cells[order[k]] == cells[order[k - 1]]) ? first_of[order[k - 1]] : order[k];
    t.vertex_particle.assign(n, 0);
    std::vector<std::uint32_t> particle_of_first(n, ~0u);
    for (std::uint32_t v = 0; v < n; ++v) {
        const std::uint32_t f = first_of[v];
        // ~0u means no particle yet. The lowest vertex of a cell is reached first and creates the
        // particle at its own position; later ones only look it up.
        if (particle_of_first[f] == ~0u) {
            particle_of_first[f] = static_cast<std::uint32_t>(t.rest.size());
            t.rest.push_back(mesh.positions[f]);
            t.particle_vertex.push_back(f);
        }
        t.vertex_particle[v] = particle_of_first[f];
    }

    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        const glm::uvec3 tri{t.vertex_particle[a], t.vertex_particle[b], t.vertex_particle[c]};
        // A triangle with two corners in one particle has no area and would add an edge from a
        // particle to itself.
        if (tri.x == tri.y || tri.y == tri.z || tri.x == tri.z) continue;
        t.triangles.push_back(tri);
    }

    // Each edge with the far corners of the (up to two) triangles on it.
    struct edge_info {
        std::uint32_t a, b;
        std::uint32_t far[2];
        int count = 0;
    };
    std::unordered_map<std::uint64_t, std::size_t> edge_index;
    std::vector<edge_info> edges;
    for (const glm::uvec3& tri : t.triangles) {
        const std::uint32_t v[3] = {tri.x, tri.y, tri.z};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = v[k], b = v[(k + 1) % 3], far = v[(k + 2) % 3];
            auto [it, fresh] = edge_index.try_emplace(edge_key(a, b), edges.size());
            // Both far slots start with the same corner; the second is replaced when another
            // triangle shares the edge.
            if (fresh) edges.push_back({std::min(a, b), std::max(a, b), {far, far}, 0});
            edge_info& e = edges[it->second];
            // Where three or more triangles meet on an edge, only the first two supply far
            // corners.
            if (e.count < 2) e.far[e.count] = far;
            ++e.count;
        }
    }
    auto length = [&](std::uint32_t a, std::uint32_t b) { return glm::length(t.rest[a] - t.rest[b]); };
    for (const edge_info& e : edges) t.stretch.push_back({e.a, e.b, length(e.a, e.b)});
    std::unordered_map<std::uint64_t, bool> bent;
    for (const edge_info& e : edges) {
        // Skips border edges, and pairs of triangles on the same three corners. For triangles
        // 0-1-2 and 0-2-3 the shared edge 0-2 has far corners 1 and 3, which gives the bend link
        // 1-3.
        if (e.count < 2 || e.far[0] == e.far[1]) continue;
        const std::uint64_t key = edge_key(e.far[0], e.far[1]);
        if (edge_index.count(key) || bent.count(key)) continue;  // already held as an edge
        bent[key] = true;
        t.bend.push_back({std::min(e.far[0], e.far[1]), std::max(e.far[0], e.far[1]), length(e.far[0], e.far[1])});
    }
    // In particle order, so a pass over the links walks memory mostly forwards.
    auto by_particles = [](const cloth_link& x, const cloth_link& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
    std::sort(t.stretch.begin(), t.stretch.end(), by_particles);
    std::sort(t.bend.begin(), t.bend.end(), by_particles);
    return t;
}

}  // namespace lumetta
