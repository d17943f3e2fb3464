// Vertex and index buffers of static meshes on the GPU, uploaded once per mesh and revision. The
// cache holds a weak reference to each mesh so that a freed mesh's buffers go at the next sweep.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/gl_api.h"

#include "platform/mesh.h"
#include "platform/render/scene_space.h"

namespace lumetta {

// Attribute slots shared by every scene shader.
enum vertex_slot : GLuint { slot_position = 0, slot_normal = 1, slot_uv = 2, slot_joints = 3, slot_weights = 4 };

struct gpu_mesh {
    GLuint vao = 0;
    GLuint vertices = 0;  // interleaved position, normal, uv
    GLuint indices = 0;
    GLsizei index_count = 0;
    GLsizei vertex_count = 0;
    aabb bounds;  // mesh space
    std::uint64_t upload_serial = 0;  // this cache's upload that wrote the buffers: moves with every upload
};

class mesh_cache {
public:
    mesh_cache() = default;
    ~mesh_cache();
    mesh_cache(const mesh_cache&) = delete;
    mesh_cache& operator=(const mesh_cache&) = delete;

    // Null for a mesh with nothing to draw. Uploads when the mesh is new or its revision moved.
    const gpu_mesh* get(const std::shared_ptr<const mesh_data>& mesh);
    // Frees the buffers of meshes that no longer exist.
    void sweep();
    void release();
    std::uint64_t uploads() const { return m_uploads; }

private:
    struct entry {
        std::weak_ptr<const mesh_data> source;
        std::uint64_t revision = 0;
        gpu_mesh gpu;
    };
    std::unordered_map<const mesh_data*, entry> m_entries;
    std::uint64_t m_uploads = 0;
};

// Shared by the static and the skinned path: vertices a mesh can be drawn with (index range checked).
bool mesh_is_drawable(const mesh_data& m);
aabb mesh_bounds(const mesh_data& m);
void free_gpu_mesh(gpu_mesh& g);

}  // namespace lumetta
