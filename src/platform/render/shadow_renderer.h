// Shadow maps of every shadowed light in one depth atlas: a 1024 tile for a spot or directional
// light, six 512 faces of a cube for a point light (the faces sit side by side in the atlas and the
// shader picks one by the major axis, so any number of shadowed lights needs one sampler). A map is
// drawn again only when its light changed or a caster in its reach moved, appeared or vanished (a
// skinned caster counts as moved once its vertices strayed half a texel from the ones it casts with),
// and then only where the change can show in it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

#include "platform/render/caster_piece.h"
#include "platform/render/depth_change.h"
#include "platform/render/light_block.h"
#include "platform/render/scene_space.h"

namespace lumetta {

class engine_log;
class gl_program;
class light;

struct shadow_caster {
    std::uint64_t key = 0;       // stable per drawn part across frames
    GLuint vao = 0;
    GLsizei index_count = 0;
    glm::mat4 model{1.0f};
    aabb bounds;                 // world space
    std::uint64_t version = 0;   // changes whenever the part's vertices change
    // Single-sided surfaces cast from the faces that look at the light (a closed mesh's front), as
    // they are drawn; mirrored: its triangles are turned over by its transform.
    bool double_sided = false;
    bool mirrored = false;
    // Its triangles in runs with boxes of their own (none: one run, `bounds`).
    const std::vector<caster_piece>* pieces = nullptr;
};

struct shadow_light {
    const light* source = nullptr;
    std::uint64_t key = 0;       // the light's node id
    glm::mat4 world{1.0f};       // the light node's world matrix
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

class shadow_renderer {
public:
    shadow_renderer();
    ~shadow_renderer();
    shadow_renderer(const shadow_renderer&) = delete;
    shadow_renderer& operator=(const shadow_renderer&) = delete;

    bool init(engine_log& log);
    // Places the lights' maps, redraws the stale ones and fills their matrices into `block` and a
    // slot per light (in the order given) into `slots`. Leaves the framebuffer binding unspecified.
    void update(const std::vector<shadow_light>& lights, const std::vector<shadow_caster>& casters,
                scene_block& block, std::vector<light_shadow_slot>& slots);
    // How far a caster inside `box` may stand from where the current maps drew it with no visible
    // change to its shadow: half the finest texel any map of a light reaching the box has there,
    // less than the lookup's normal offset, so that the stale map shades no surface of its own
    // caster (0 when no map does).
    float unseen_move_m(const aabb& box) const;
    GLuint atlas() const { return m_atlas; }
    glm::ivec2 atlas_size() const { return m_atlas_size; }
    // Shadow views (a tile or a cube face) drawn since creation.
    std::uint64_t passes_drawn() const { return m_passes; }
    // Texels cleared and drawn again since creation: a view redrawn in part counts only its part.
    std::uint64_t texels_drawn() const { return m_texels; }
    // Directional maps fitted to their casters since creation (a kept fit keeps its matrix).
    std::uint64_t directional_fits() const { return m_directional_fits; }
    // Updates since creation: what the last one changed is told below, so a picture kept from an
    // older update cannot tell what its shadows read since.
    std::uint64_t updates() const { return m_updates; }
    // The last update's redrawn texels of view `view` (the block's index), atlas texels x0 y0 x1
    // y1 (empty: not drawn). A texel holds the nearest caster over it whoever drew it, so a texel
    // redrawn keeps its depth unless one of changed_regions() covers it.
    glm::ivec4 redrawn_texels(int view) const;
    // The boxes, old and new, of the casters that moved, changed, appeared or vanished in it.
    const std::vector<aabb>& changed_regions() const { return m_changed_regions; }
    // Where the last update changed view `view`'s depths and between which depths, read back
    // from the map before and after a redraw in part (null when not known: a view drawn whole,
    // or a GL that cannot read depth back; then any texel it redrew may hold anything new).
    const std::vector<depth_change>* depth_changes(int view) const;
    void release();

private:
    // A rectangle of a view's depths (atlas texels, rows from the bottom).
    struct depth_rect {
        glm::ivec4 atlas{0};
        std::vector<std::uint32_t> depths;
        bool holds(const glm::ivec4& r) const {
            return r.x >= atlas.x && r.y >= atlas.y && r.z <= atlas.z && r.w <= atlas.w && !depths.empty();
        }
        int width() const { return atlas.z - atlas.x; }
        const std::uint32_t* at(int x, int y) const {
            return depths.data() + static_cast<std::ptrdiff_t>(y - atlas.y) * width() + (x - atlas.x);
        }
    };
    // A part of a view as it was before its redraw: read back, or none when the view's kept
    // depths hold it.
    using depth_before = depth_rect;
    struct placement {
        int unit_x = 0, unit_y = 0, units = 0;  // square tile of units x units cells
    };
    struct light_state {
        glm::mat4 world{0.0f};
        int type = -1;
        float range = -1.0f, spot_angle = -1.0f;
        std::vector<placement> tiles;
        int unit_px = 0;
        // Directional: the box in its view (x, y across, z along the light) that the casters
        // must stay in for the map to be kept, and the map's width across each way.
        aabb hold;
        glm::vec2 span{0.0f};
        std::vector<glm::mat4> views;  // GL clip from world, per tile
        light_shadow_slot slot;
        std::vector<glm::ivec4> redrawn;  // per view, this update: tile texels (empty: none)
        std::vector<std::vector<depth_before>> before;  // per view redrawn in part, this update
        // Per view: the depths around its last part read back after it was drawn, as the view
        // still holds them (empty once it was drawn otherwise), so the next redraw of the
        // same part knows what it held without waiting for the map to be read.
        std::vector<depth_rect> kept;
        bool seen = false;
    };
    struct caster_state {
        glm::mat4 model{0.0f};
        std::uint64_t version = 0;
        aabb bounds;
        std::vector<aabb> regions;  // where its triangles are: its runs' boxes, or its box
        bool seen = false;
    };

    struct caster_bounds {
        aabb all, solid;  // solid: leaves out the flat ones (floors, walls)
    };

    // Notes in m_changed_regions where casters moved, changed, appeared or vanished.
    caster_bounds note_moved_casters(const std::vector<shadow_caster>& casters);
    // Tiles per light (empty: no map), grows the atlas to hold them; unit_px: the cell size chosen.
    std::vector<std::vector<placement>> place_in_atlas(const std::vector<shadow_light>& lights, int& unit_px);
    // Draws the light's views again when it changed, else only those that see a changed region.
    void redraw_light(const shadow_light& in, const std::vector<placement>& placed, int unit_px,
                      const caster_bounds& bounds, const std::vector<shadow_caster>& casters, light_state& s);
    // Whether a directional light's map, as fitted, still holds every caster without wasting
    // much of its resolution.
    bool directional_fit_holds(const shadow_light& in, const caster_bounds& bounds, const light_state& s) const;
    // The light's view matrices and filter sizes for its current tiles.
    void fit_views(const shadow_light& in, const caster_bounds& bounds, light_state& s);
    // Writes the light's per-view matrices into the block from next_view on; answers its slot.
    light_shadow_slot fill_views(const light_state& s, int unit_px, glm::vec2 atlas_px, scene_block& block,
                                 int& next_view) const;
    void bind_for_drawing();
    // Draws the casters in the view that can cover `part` of its texels (none: any).
    void draw_casters(const frustum& view, const glm::mat4& clip_from_world, int size,
                      const std::vector<shadow_caster>& casters, const aabb* reach_box, const glm::ivec4* part);
    void ensure_atlas(glm::ivec2 size);
    // Clears and draws the tile's texels in each of `parts` (x0, y0, x1, y1 from the tile's
    // corner; none: all of them), with only the casters that can cover them. Answers the box of
    // the texels cleared (tile's corner; empty when none).
    // `before`: the parts' depths are read into it first.
    glm::ivec4 draw_view(const glm::mat4& clip_from_world, const placement& tile, int unit_px,
                         const std::vector<shadow_caster>& casters, const aabb* reach_box,
                         const std::vector<glm::ivec4>* parts = nullptr, std::vector<depth_before>* before = nullptr,
                         const depth_rect* kept = nullptr);
    // Reads the depths of the views drawn in part again and notes what changed, per view.
    void note_depth_changes(light_state& s, int first_view, int unit_px);

    engine_log* m_log = nullptr;
    std::unique_ptr<gl_program> m_depth;
    GLint m_u_model = -1, m_u_view_proj = -1;
    GLuint m_atlas = 0, m_fbo = 0;
    glm::ivec2 m_atlas_size{0};
    std::unordered_map<std::uint64_t, light_state> m_lights;
    std::unordered_map<std::uint64_t, caster_state> m_casters;
    std::vector<aabb> m_changed_regions;
    std::vector<glm::ivec4> m_dirty;  // the rectangles of a view to redraw, kept for its storage
    std::vector<glm::ivec4> m_redrawn;  // per view of the block, atlas texels
    std::vector<std::vector<depth_change>> m_depth_changes;  // per view of the block
    std::vector<std::uint8_t> m_depth_changes_known;
    std::uint64_t m_updates = 0;
    std::uint64_t m_passes = 0;
    std::uint64_t m_texels = 0;
    std::uint64_t m_directional_fits = 0;
    int m_cull_state = 0;
    bool m_warned_capacity = false;
    bool m_bound = false;  // this update has set up the depth pass
};

}  // namespace lumetta
