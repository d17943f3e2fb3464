// What a cloth is made of: a tube cut open along a UV seam (as files store a skirt) welds back into
// one piece, every edge keeps its length, and the far corners across each inner edge are held.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/cloth/cloth_topology.h"

namespace lumetta {
namespace {

// A tube of `rings` rings of `segments` vertices, plus a seam column that repeats the first
// vertex of every ring (different UVs in a file), wound as quads of two triangles.
mesh_data seamed_tube(int rings, int segments) {
    mesh_data m;
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const float a = 6.2831853f * static_cast<float>(s % segments) / static_cast<float>(segments);
            m.positions.push_back({0.3f * std::cos(a), -0.1f * static_cast<float>(r), 0.3f * std::sin(a)});
        }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = r * row + s, b = r * row + s + 1, c = (r + 1) * row + s + 1, d = (r + 1) * row + s;
            m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
        }
    return m;
}

TEST(cloth_topology, a_seamed_tube_welds_into_one_piece) {
    struct tcase {
        int rings, segments;
    };
    for (const tcase t : {tcase{2, 3}, tcase{5, 8}, tcase{20, 40}}) {
        const mesh_data m = seamed_tube(t.rings, t.segments);
        const cloth_topology c = build_cloth_topology(m);
        const std::size_t quads = static_cast<std::size_t>((t.rings - 1) * t.segments);
        SCOPED_TRACE(std::to_string(t.rings) + " x " + std::to_string(t.segments));
        ASSERT_EQ(c.rest.size(), static_cast<std::size_t>(t.rings * t.segments));
        ASSERT_EQ(c.vertex_particle.size(), m.positions.size());
        for (int r = 0; r < t.rings; ++r) {
            const std::size_t first = static_cast<std::size_t>(r * (t.segments + 1));
            EXPECT_EQ(c.vertex_particle[first], c.vertex_particle[first + static_cast<std::size_t>(t.segments)]);
        }
        for (std::size_t p = 0; p < c.rest.size(); ++p) EXPECT_EQ(c.vertex_particle[c.particle_vertex[p]], p);
        EXPECT_EQ(c.triangles.size(), 2 * quads);
        // Around every ring, down every column and across every quad: nothing is left open at the seam.
        EXPECT_EQ(c.stretch.size(), static_cast<std::size_t>(t.rings * t.segments) + 2 * quads);
        std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
        for (const cloth_link& l : c.stretch) {
            EXPECT_LT(l.a, l.b);
            EXPECT_NEAR(l.rest_m, glm::length(c.rest[l.a] - c.rest[l.b]), 1e-6f);
            edges.insert({l.a, l.b});
        }
        EXPECT_EQ(edges.size(), c.stretch.size()) << "an edge twice";
        ASSERT_FALSE(c.bend.empty());
        for (const cloth_link& l : c.bend) {
            EXPECT_FALSE(edges.count({l.a, l.b})) << "a bend link that is an edge";
            EXPECT_NEAR(l.rest_m, glm::length(c.rest[l.a] - c.rest[l.b]), 1e-6f);
        }
    }
}

TEST(cloth_topology, bad_triangles_are_left_out) {
    mesh_data m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};  // the last repeats the first
    m.indices = {0, 1, 2, 0, 1, 3, 0, 1, 9};                    // welded flat; out of range
    const cloth_topology c = build_cloth_topology(m);
    EXPECT_EQ(c.rest.size(), 3u);
    EXPECT_EQ(c.triangles.size(), 1u);
    EXPECT_EQ(c.stretch.size(), 3u);
    EXPECT_TRUE(c.bend.empty());
    EXPECT_TRUE(build_cloth_topology(mesh_data{}).rest.empty());
}

}  // namespace
}  // namespace lumetta
