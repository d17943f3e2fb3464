// Skinned meshes on the GPU. Blend shapes are added on the CPU into a vertex buffer only when the
// component's weights revision moved; skinning runs once per frame that the joints moved, on the GPU
// by transform feedback into world-space vertices that the colour pass and every shadow pass then
// draw as plain geometry (skinning a ~45-joint character once instead of once per pass).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

#include "platform/mesh.h"
#include "platform/render/caster_piece.h"
#include "platform/render/scene_space.h"

namespace lumetta {

class engine_log;
class gl_program;
class skinned_mesh;

inline constexpr int max_skin_joints = 256;

// One part of a skinned mesh, ready to draw in world space (model matrix identity).
struct skinned_part_draw {
    GLuint vao = 0;
    GLsizei index_count = 0;
    aabb world_bounds;
    int material = 0;
    std::uint64_t version = 0;  // changes whenever the world-space vertices were rewritten
    // For the shadow maps: the vertices as they were when they last moved further than the
    // caller's tolerance, their box and a version that changes only then. A map drawn from them
    // stays right to within the tolerance however long the pose breathes below it.
    GLuint cast_vao = 0;
    aabb cast_bounds;
    std::uint64_t cast_version = 0;
    // The cast vertices' triangles in runs of the index buffer, each with its own box.
    const std::vector<caster_piece>* cast_pieces = nullptr;
};

class skin_cache {
public:
    skin_cache() = default;
    ~skin_cache();
    skin_cache(const skin_cache&) = delete;
    skin_cache& operator=(const skin_cache&) = delete;

    bool init(engine_log& log);
    // Brings the component's vertices up to date for this frame: re-adds blend shapes when the
    // weights revision moved, re-skins when the joints (`palette`: world from bind space) or the
    // weights changed. Each part's version moves whenever its vertices were rewritten; its cast
    // vertices are taken anew when they moved further than `cast_tolerance(part's world box)`
    // metres (none given: any move) from the ones it holds.
    // `recast`: take every part's cast vertices anew whatever its drift.
    const std::vector<skinned_part_draw>& update(const skinned_mesh& mesh, std::uint64_t owner_id,
                                                 const std::vector<glm::mat4>& palette,
                                                 const std::function<float(const aabb&)>& cast_tolerance = {},
                                                 bool recast = false);
    // Whether update() with the same arguments would take some part's cast vertices anew. The
    // parts of one figure breathe together: recasting all of them when one is due spares the
    // shadow maps the frames in which the others would have come due one after another.
    bool cast_due(const skinned_mesh& mesh, std::uint64_t owner_id, const std::vector<glm::mat4>& palette,
                  const std::function<float(const aabb&)>& cast_tolerance) const;
    // Frees the state of components not updated since the last sweep.
    void sweep();
    void release();
    std::uint64_t skinning_passes() const { return m_skinning_passes; }
    std::uint64_t morph_blends() const { return m_morph_blends; }
    std::uint64_t cast_copies() const { return m_cast_copies; }

private:
    struct sparse_delta {
        std::uint32_t index;
        glm::vec3 position;
        glm::vec3 normal;
    };
    struct part_state {
        std::weak_ptr<const mesh_data> source;
        std::uint64_t revision = ~std::uint64_t{0};
        GLuint morphed = 0;         // position + normal, bind space, blend shapes applied
        GLuint influences = 0;      // joints (u16 x 4) + weights (f32 x 4)
        GLuint uvs = 0;
        GLuint indices = 0;
        GLuint skinned = 0;         // position + normal, world space (transform feedback output)
        GLuint skin_vao = 0, draw_vao = 0;
        GLsizei vertex_count = 0;
        std::vector<glm::vec3> base_positions, base_normals;
        std::vector<std::vector<sparse_delta>> targets;
        std::vector<float> target_reach;  // longest delta of each target
        std::vector<aabb> joint_bounds;   // bind-space box of the vertices each joint moves
        std::vector<float> scratch;       // interleaved morphed vertices
        bool rigid = false;               // no joints: the whole part follows joint 0
        // Runs of cast_run_indices indices in the buffer's order, with the bind-space box of
        // their vertices each joint moves: their world boxes at the cast palette are cast_pieces.
        struct index_run {
            GLsizei first = 0, count = 0;
            std::vector<std::pair<std::size_t, aabb>> joint_bounds;
        };
        std::vector<index_run> runs;
        std::vector<caster_piece> cast_pieces;
        GLuint cast = 0, cast_vao = 0;    // positions + normals at the cast palette
        std::vector<glm::mat4> cast_palette;
        aabb cast_bounds;
        std::uint64_t cast_version = 0;
    };
    struct component_state {
        std::vector<part_state> parts;
        std::vector<skinned_part_draw> draws;
        std::vector<glm::mat4> palette;
        std::uint64_t weights_revision = 0;
        bool seen = false;
    };
    struct key {
        const skinned_mesh* mesh;
        std::uint64_t owner;
        bool operator==(const key&) const = default;
    };
    struct key_hash {
        std::size_t operator()(const key& k) const {
            return std::hash<const void*>()(k.mesh) ^ (std::hash<std::uint64_t>()(k.owner) * 31);
        }
    };

    bool build_part(part_state& p, const std::shared_ptr<const mesh_data>& mesh, std::size_t joint_count);
    void blend(part_state& p, const std::vector<float>& weights);
    void skin(part_state& p);  // the palette is in the joint block already
    // Farthest any vertex of the part can be between the cast palette and `palette`.
    static float cast_drift(const part_state& p, const std::vector<glm::mat4>& palette, float morph_reach);
    // How far the blend shapes can move a vertex from its bind position.
    static float morph_reach(const part_state& p, const std::vector<float>& weights);
    // World box of the part's vertices under `palette`, the blend shapes' reach included.
    static aabb world_box(const part_state& p, const std::vector<glm::mat4>& palette, float morph_reach);
    // Whether the part was built from `geometry` for `joint_count` joints.
    static bool built_from(const part_state& p, const std::shared_ptr<const mesh_data>& geometry, std::size_t joint_count);
    // Whether the part's cast vertices strayed past the tolerance at its `world` box under
    // `palette` (or were taken for another number of joints).
    static bool cast_strayed(const part_state& p, const std::vector<glm::mat4>& palette, std::size_t joint_count,
                             float morph_reach, const aabb& world, const std::function<float(const aabb&)>& cast_tolerance);
    // The part's shadow-casting vertices become the ones it shows (skinned at `palette`).
    void take_cast(part_state& p, const std::vector<glm::mat4>& palette, const aabb& world, float morph_reach);
    void free_part(part_state& p);

    engine_log* m_log = nullptr;
    std::unique_ptr<gl_program> m_program;
    // Transform feedback draws need a complete framebuffer bound even with rasterising off; on a
    // surfaceless context the default one is not, so skinning runs against this 1x1 target.
    GLuint m_feedback_fbo = 0;
    GLuint m_feedback_rb = 0;
    GLuint m_joint_block = 0;
    std::unordered_map<key, component_state, key_hash> m_states;
    std::uint64_t m_skinning_passes = 0;
    std::uint64_t m_morph_blends = 0;
    std::uint64_t m_cast_copies = 0;
};

}  // namespace lumetta
