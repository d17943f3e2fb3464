// The per-frame uniform block every lit shader reads: ambient colour, up to max_lights lights and
// the shadow matrices into the shadow atlas. Laid out for std140; the GLSL twin is in scene_shaders.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

class light;

inline constexpr int max_lights = 16;
inline constexpr int max_shadow_views = 48;  // eight point lights of six faces each
inline constexpr unsigned scene_block_binding = 1;

struct gpu_light {
    glm::vec4 position_range{0.0f};  // w: range in metres, 0 for directional
    glm::vec4 direction_type{0.0f};  // xyz: where the light travels; w: 0 spot, 1 directional, 2 point
    glm::vec4 color{0.0f};           // linear colour times intensity
    glm::vec4 spot_shadow{0.0f};     // x cos(outer/2), y 1/(cos(inner/2)-cos(outer/2)), z strength, w mode
    glm::vec4 shadow_params{-1.0f, 0.0f, 0.0f, 0.0f};  // x first view (-1 none), y texel scale, z ortho, w soft radius
    // A shadowed point light's six views in a few numbers (pack_point_faces), so that a pixel's
    // face needs no look-up of its own matrix: in a face's axes (across, up, along the face's
    // direction, from the light) a point lands at atlas uv centre + xy across,up / along, depth
    // z + w / along, and the face's rectangle is its centre +- face_half_size.
    glm::vec4 face_projection{0.0f};
    glm::vec4 face_half_size{0.0f};
    glm::vec4 face_centres[3]{};  // xy and zw: +x -x, +y -y, +z -z
};

struct scene_block {
    glm::vec4 ambient{0.0f};      // linear rgb, w light count
    glm::vec4 atlas_texel{0.0f};  // xy: 1 / atlas size in texels
    gpu_light lights[max_lights];
    glm::mat4 shadow_matrices[max_shadow_views];
    glm::vec4 shadow_rects[max_shadow_views];  // atlas uv min xy, max xy, half a texel inside the tile
};
static_assert(sizeof(gpu_light) == 160, "std140 layout of light_data");
static_assert(sizeof(scene_block) == 32 + 160 * max_lights + 80 * max_shadow_views, "std140 layout of scene_block");

// Shadow placement the atlas gave a light this frame (first < 0: none).
struct light_shadow_slot {
    int first_view = -1;
    float texel_scale = 0.0f;  // world size of one texel per metre of distance (ortho: per texel)
    bool ortho = false;
    float soft_radius_texels = 0.0f;
};

// The light's fields as the shaders want them: colour from sRGB to linear times intensity, cone
// cosines from the full angles, the light travelling along its node's +z.
gpu_light pack_light(const light& l, const glm::vec3& position, const glm::vec3& direction,
                     const light_shadow_slot& shadow);
// Fills a shadowed point light's face_* fields from its six views in `block` (after the shadow
// maps placed them); nothing for other lights.
void pack_point_faces(gpu_light& g, const scene_block& block);
// Range falloff the shader applies to point and spot lights: 1 at the light, smoothly 0 at range.
float range_falloff(float distance_m, float range_m);
// Cone factor of a spot light for the cosine between its axis and the direction to the point.
float spot_cone_factor(float cos_angle, float outer_angle_deg, float inner_angle_deg);

}  // namespace lumetta
