#include "platform/render/light_block.h"

#include <algorithm>
#include <cmath>

#include "platform/color_math.h"
#include "platform/scene/render_components.h"

namespace lumetta {

namespace {
struct cone {
    float cos_outer;
    float inv_span;
};
cone cone_of(float outer_deg, float inner_deg) {
    // Finiteness is tested first because clamp lets NaN through. Capping the full angle at 179
    // degrees keeps its half below 90, so the cosine stays positive; capping inner at outer keeps
    // ci from falling below co.
    const float outer = std::clamp(std::isfinite(outer_deg) ? outer_deg : 0.0f, 0.0f, 179.0f);
    const float inner = std::clamp(std::isfinite(inner_deg) ? inner_deg : 0.0f, 0.0f, outer);
    const float co = std::cos(glm::radians(outer * 0.5f));
    const float ci = std::cos(glm::radians(inner * 0.5f));
    // An inner cone as wide as the outer one gives a hard edge, not a division by zero.
    return {co, 1.0f / std::max(ci - co, 1e-4f)};
}
}  // namespace

float range_falloff(float distance_m, float range_m) {
    // The negated test makes a NaN range give zero too.
    if (!(range_m > 0.0f)) return 0.0f;
    const float f = distance_m / range_m;
    const float f2 = f * f;
    // At half the range f2 is 0.25, the window is 0.9375 and the result about 0.12.
    const float window = std::clamp(1.0f - f2 * f2, 0.0f, 1.0f);
    // The soft 1/(1 + 25 f^2) curve keeps a light's look independent of the set's scale; the
    // window takes it to exactly zero at the range without a visible edge.
    return window * window / (1.0f + 25.0f * f2);
}

float spot_cone_factor(float cos_angle, float outer_angle_deg, float inner_angle_deg) {
    const cone c = cone_of(outer_angle_deg, inner_angle_deg);
    const float t = std::clamp((cos_angle - c.cos_outer) * c.inv_span, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

gpu_light pack_light(const light& l, const glm::vec3& position, const glm::vec3& direction,
                     const light_shadow_slot& shadow) {
    gpu_light g;
    const bool directional = l.type == light_type::directional;
    const float range = std::isfinite(l.range_m) ? std::max(l.range_m, 0.0f) : 0.0f;
    g.position_range = glm::vec4(position, directional ? 0.0f : range);
    g.direction_type = glm::vec4(glm::normalize(direction), static_cast<float>(static_cast<int>(l.type)));
    const float intensity = std::isfinite(l.intensity) ? std::max(l.intensity, 0.0f) : 0.0f;
    // Intensity multiplies after the conversion, so doubling it doubles the linear light.
    g.color = glm::vec4(srgb_to_linear(glm::clamp(glm::vec3(l.color), 0.0f, 1e4f)) * intensity, 0.0f);
    const cone c = cone_of(l.spot_angle_deg, l.inner_spot_angle_deg);
    const float strength = std::isfinite(l.shadow_strength) ? std::clamp(l.shadow_strength, 0.0f, 1.0f) : 0.0f;
    // Without a shadow view the mode is zero, whatever the light asks for.
    g.spot_shadow = glm::vec4(c.cos_outer, c.inv_span, strength,
                              shadow.first_view >= 0 ? static_cast<float>(static_cast<int>(l.shadows)) : 0.0f);
    g.shadow_params = glm::vec4(static_cast<float>(shadow.first_view), shadow.texel_scale, shadow.ortho ? 1.0f : 0.0f,
                                shadow.soft_radius_texels);
    return g;
}

void pack_point_faces(gpu_light& g, const scene_block& block) {
    const int first = static_cast<int>(g.shadow_params.x);
    if (static_cast<int>(g.direction_type.w + 0.5f) != static_cast<int>(light_type::point) || first < 0 ||
        first + 6 > max_shadow_views)
        return;
    // Each view maps the light's offset d = p - light onto (across, up, along) and from there
    // to clip space as (sx across + cx along, sy up + cy along, a along + b, along): the scales
    // and depth terms are the same for the six (one size of tile, one projection), the +z view
    // shows them where they are simplest (across = x, up = y, along = z); only the centre
    // differs, the entry of the face's own axis (times its sign).
    const glm::mat4& z_face = block.shadow_matrices[first + 4];
    const glm::dvec3 light(g.position_range);
    const double depth_at_light = static_cast<double>(z_face[0][2]) * light.x + static_cast<double>(z_face[1][2]) * light.y +
                                  static_cast<double>(z_face[2][2]) * light.z + static_cast<double>(z_face[3][2]);
    g.face_projection = glm::vec4(z_face[0][0], z_face[1][1], z_face[2][2], static_cast<float>(depth_at_light));
    const glm::vec4& rect = block.shadow_rects[first + 4];
    g.face_half_size = glm::vec4(0.5f * (rect.z - rect.x), 0.5f * (rect.w - rect.y), 0.0f, 0.0f);
    for (int face = 0; face < 6; ++face) {
        const glm::mat4& m = block.shadow_matrices[first + face];
        const int axis = face / 2;
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        glm::vec4& pair = g.face_centres[axis];
        pair[(face % 2) * 2] = sign * m[axis][0];
        pair[(face % 2) * 2 + 1] = sign * m[axis][1];
    }
}

}  // namespace lumetta
