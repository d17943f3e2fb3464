// Where on a large flat receiver (a floor, a wall) no shadow map can darken a pixel at all, so the
// renderer draws those parts of the screen (scissored) with a program that leaves the light's
// shadow look-ups out: on a CPU rasteriser the soft look-ups are most of a lit pixel, and a
// figure's shadow covers a small part of a wall that fills the screen (a branch on a uniform
// would not do: llvmpipe runs both sides of a branch). The answer is conservative: a light is
// left out only where no caster can stand between it and any point its look-ups read (the soft
// kernel, the filter's texels, the normal offset and the receiver-plane depth slope included),
// so the picture does not change.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/depth_change.h"
#include "platform/render/scene_space.h"

namespace lumetta {

// One shadowed light whose map is a single view (spot, directional), as the shader reads it.
struct shadow_reach_light {
    int bit = 0;                      // the light's index in the light block
    glm::mat4 atlas_from_world{1.0f};  // atlas uv in xy, compared depth in z (after the divide)
    glm::vec4 rect{0.0f};             // the tile's look-up clamp, atlas uv
    glm::vec2 atlas_texel{0.0f};      // one texel, atlas uv
    bool ortho = false;
    glm::vec3 position{0.0f};         // spot: where the light stands
    float texel_scale = 0.0f;         // world size of a texel, per metre along the view (ortho: itself)
    float soft_radius_texels = 0.0f;  // 0 when hard
    // Where the map's depths changed and between which (null: not known). Given, a look-up is
    // counted only where it may compare otherwise than before: the question becomes whether
    // the change can show rather than whether a caster can.
    const std::vector<depth_change>* changes = nullptr;
    float depth_bias = 0.0f;  // what the shader takes off the compared depth
    int cube_face = -1;       // a point light's face (+x -x +y -y +z -z), read by the points it faces
};

struct shadow_reach_caster {
    aabb bounds;  // world
};

// A screen rectangle (pixels from the bottom left, x0 y0 x1 y1, ends excluded) of one receiver
// and the lights whose look-ups it can skip there.
struct skip_rect {
    glm::ivec4 px{0};
    std::uint32_t skip = 0;
};

class shadow_free_tiles {
public:
    // The frame's shadowed single-view lights and every caster in their maps.
    void begin(const std::vector<shadow_reach_light>& lights, const std::vector<shadow_reach_caster>& casters);
    bool any_light() const { return !m_lights.empty(); }
    // Lights (bits) whose look-ups can darken no point of the receiver box `r`, a box lying in the
    // plane of axis `plane_axis`.
    std::uint32_t unshadowed(const aabb& r, int plane_axis) const;
    // Cuts the screen area of a planar receiver (bounds thin along one axis; false otherwise, or
    // when cutting would not pay) into tiles of `tile_px`, a tile that keeps some look-ups into
    // quarters down to `finest_px`, merged into rectangles that skip every shadowed light (the
    // mask of them all) or none (0). The rectangles cover the receiver's whole area on screen,
    // each pixel once.
    bool split(const aabb& receiver, const glm::mat4& view_proj, glm::ivec2 viewport, int tile_px, int finest_px,
               std::vector<skip_rect>& out) const;

private:
    struct projected {
        glm::vec4 uv{0.0f};   // min xy, max xy
        float near_depth = 0.0f;
        bool everywhere = false;  // reaches behind a spot light: assume the whole map
    };
    struct light_data {
        shadow_reach_light l;
        glm::mat4 world_from_atlas{1.0f};
        glm::vec3 towards_light{0.0f};  // directional: along the map's depth towards the light
        bool towards_light_known = false;
        // Per caster that falls in the light's map: where, its box, its thin axis (-1: solid).
        std::vector<projected> solid;
        std::vector<aabb> bounds;
        std::vector<int> flat_axis;
    };
    bool may_darken(const light_data& d, const aabb& r, int plane_axis) const;
    // Whether a look-up of receiver `r` (plane axis k; `uv` the atlas rectangle its taps read,
    // the look-up point within offset_m of the plane, the taps within reach_texels of it) may
    // compare a depth that changed in between.
    bool compares_otherwise(const light_data& d, const aabb& r, int k, const glm::vec4& uv, float offset_m,
                            float reach_texels) const;

    std::vector<light_data> m_lights;
};

// Axis along which a box is flat enough to be a plane (-1: none).
int plane_axis_of(const aabb& b);

}  // namespace lumetta
