/*
 * Builds vertex and index lists for the set's basic shapes, each in a new mesh_data returned to
 * the caller. Panels and boxes add separate four-corner faces, while the floor and the sphere lay
 * out a grid of vertices and then join neighbours by index. Each position gets one normal and one
 * uv, so the three lists must grow together.
 */
#include "platform/primitives.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace lumetta {

namespace {
// Adds a quad given corners in clockwise order seen from the front.
void add_face(mesh_data& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 normal) {
    // Read before the corners are added, so the indices point at this face's own vertices: for a
    // box's second face it is 4, giving triangles 4, 5, 6 and 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (const glm::vec3& p : {a, b, c, d}) {
        m.positions.push_back(p);
        m.normals.push_back(normal);
    }
    m.uvs.insert(m.uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
}  // namespace

std::shared_ptr<mesh_data> make_quad(float width, float height) {
    auto m = std::make_shared<mesh_data>();
    m->name = "quad";
    const float x = width * 0.5f, y = height * 0.5f;
    // bottom-left, top-left, top-right, bottom-right: clockwise for a viewer at -z.
    add_face(*m, {-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0}, {0, 0, -1});
    return m;
}

std::shared_ptr<mesh_data> make_floor(float width, float depth, int cells) {
    auto m = std::make_shared<mesh_data>();
    m->name = "floor";
    cells = std::max(1, cells);
    for (int iz = 0; iz <= cells; ++iz)
        for (int ix = 0; ix <= cells; ++ix) {
            const float u = static_cast<float>(ix) / cells, v = static_cast<float>(iz) / cells;
            m->positions.push_back({(u - 0.5f) * width, 0.0f, (v - 0.5f) * depth});
            m->normals.push_back({0, 1, 0});
            // Scaled by the floor's size: a floor 4 wide runs u from 0 to 4, so a repeating
            // texture keeps its scale on a larger floor.
            m->uvs.push_back({u * width, v * depth});
        }
    const auto row = static_cast<std::uint32_t>(cells + 1);
    for (std::uint32_t iz = 0; iz < static_cast<std::uint32_t>(cells); ++iz)
        for (std::uint32_t ix = 0; ix < static_cast<std::uint32_t>(cells); ++ix) {
            // With 2 cells a row holds 3 vertices, so the first square is a = 0, b = 3, c = 4, d =
            // 1.
            const std::uint32_t a = iz * row + ix, b = a + row, c = b + 1, d = a + 1;
            // Seen from above (+y), with x right and z up the page: a, b, c is clockwise.
            m->indices.insert(m->indices.end(), {a, b, c, a, c, d});
        }
    return m;
}

// Faces share no vertices (24 in all), because a corner needs a different normal on each of its
// three faces.
std::shared_ptr<mesh_data> make_box(const glm::vec3& size) {
    auto m = std::make_shared<mesh_data>();
    m->name = "box";
    const glm::vec3 h = size * 0.5f;
    // Each face: corners clockwise seen from outside.
    add_face(*m, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {0, 0, -1});
    add_face(*m, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, {0, 0, 1});
    add_face(*m, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z}, {-1, 0, 0});
    add_face(*m, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, {1, 0, 0});
    add_face(*m, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {0, 1, 0});
    add_face(*m, {-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {0, -1, 0});
    return m;
}

std::shared_ptr<mesh_data> make_sphere(float radius, int rings, int segments) {
    auto m = std::make_shared<mesh_data>();
    m->name = "sphere";
    rings = std::max(3, rings);
    segments = std::max(3, segments);
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / rings;
        const float phi = v * glm::pi<float>();
        // The last column repeats the first one's positions with u = 1 instead of 0; sharing them
        // would squeeze the whole texture backwards into the last segment.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / segments;
            const float theta = u * glm::two_pi<float>();
            const glm::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({u, 1.0f - v});
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rings); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // At a pole the whole row falls on one point, so one triangle of each square there has
            // practically no area and the other closes the cap.
            const std::uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            m->indices.insert(m->indices.end(), {a, b, d, a, d, c});
        }
    return m;
}

}  // namespace lumetta
