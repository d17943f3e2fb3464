/*
 * Keeps one set of GPU buffers per mesh, keyed by the mesh's address, and refills them when get()
 * sees a new object or revision there. Meshes that cannot be drawn get an entry too, with no
 * buffers, so their indices are not checked again on every call. sweep() drops the entries of dead
 * meshes, and release() drops them all while the GL context is still current.
 */
#include "platform/render/mesh_cache.h"

#include <vector>

namespace lumetta {

namespace {

struct packed_vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

void upload(gpu_mesh& g, const mesh_data& m) {
    const std::size_t n = m.positions.size();
    std::vector<packed_vertex> packed(n);
    for (std::size_t i = 0; i < n; ++i) {
        packed[i].position = m.positions[i];
        // Missing normals point up and missing uvs are zero, so shorter arrays are accepted.
        packed[i].normal = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0);
        packed[i].uv = i < m.uvs.size() ? m.uvs[i] : glm::vec2(0.0f);
    }
    // A changed mesh refills the buffers it already has, so its GL names stay the same.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vertices);
        glGenBuffers(1, &g.indices);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(packed_vertex)), packed.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(slot_position);
    glVertexAttribPointer(slot_position, 3, GL_FLOAT, GL_FALSE, sizeof(packed_vertex), nullptr);
    glEnableVertexAttribArray(slot_normal);
    glVertexAttribPointer(slot_normal, 3, GL_FLOAT, GL_FALSE, sizeof(packed_vertex),
                          reinterpret_cast<const void*>(offsetof(packed_vertex, normal)));
    glEnableVertexAttribArray(slot_uv);
    glVertexAttribPointer(slot_uv, 2, GL_FLOAT, GL_FALSE, sizeof(packed_vertex),
                          reinterpret_cast<const void*>(offsetof(packed_vertex, uv)));
    // The index buffer binding belongs to the vertex array, so it is made while that array is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.index_count = static_cast<GLsizei>(m.indices.size());
    g.vertex_count = static_cast<GLsizei>(n);
    g.bounds = mesh_bounds(m);
}

}  // namespace

bool mesh_is_drawable(const mesh_data& m) {
    if (m.positions.empty() || m.indices.size() < 3) return false;
    const std::size_t n = m.positions.size();
    for (std::uint32_t i : m.indices)
        if (i >= n) return false;
    return true;
}

aabb mesh_bounds(const mesh_data& m) {
    aabb b;
    for (const glm::vec3& p : m.positions) b.add(p);
    return b;
}

void free_gpu_mesh(gpu_mesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vertices) glDeleteBuffers(1, &g.vertices);
    if (g.indices) glDeleteBuffers(1, &g.indices);
    // Zeroed names make a second call harmless and let upload() create new ones.
    g = gpu_mesh{};
}

mesh_cache::~mesh_cache() = default;

// The pointer stays valid while other meshes are added, because unordered_map does not move its
// elements. It ends when sweep() or release() removes the entry.
const gpu_mesh* mesh_cache::get(const std::shared_ptr<const mesh_data>& mesh) {
    if (!mesh) return nullptr;
    auto it = m_entries.find(mesh.get());
    if (it != m_entries.end()) {
        entry& e = it->second;
        // Same address, different (new) mesh: the old one died and its memory was reused.
        const bool same_object = !e.source.expired() && e.source.lock() == mesh;
        // A vao of zero marks an unchanged mesh already found undrawable.
        if (same_object && e.revision == mesh->revision) return e.gpu.vao ? &e.gpu : nullptr;
        e.source = mesh;
        e.revision = mesh->revision;
        if (!mesh_is_drawable(*mesh)) {
            free_gpu_mesh(e.gpu);
            return nullptr;
        }
        upload(e.gpu, *mesh);
        // Counts from 1, so 0 means nothing uploaded. release() does not reset the counter, so
        // serials are not reused.
        e.gpu.upload_serial = ++m_uploads;
        return &e.gpu;
    }
    entry& e = m_entries[mesh.get()];
    e.source = mesh;
    e.revision = mesh->revision;
    if (!mesh_is_drawable(*mesh)) return nullptr;
    upload(e.gpu, *mesh);
    e.gpu.upload_serial = ++m_uploads;
    return &e.gpu;
}

void mesh_cache::sweep() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.source.expired()) {
            free_gpu_mesh(it->second.gpu);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void mesh_cache::release() {
    for (auto& [key, e] : m_entries) free_gpu_mesh(e.gpu);
    m_entries.clear();
}

}  // namespace lumetta
