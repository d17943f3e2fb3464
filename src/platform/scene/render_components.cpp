/*
 * Camera geometry, skinned-mesh weights and the limits on effect parameters are worked out here.
 * The projection functions take their pose from the owning node and their pixel area from
 * pixel_rect, so screen_point_to_ray and world_to_screen_point undo each other for points in front
 * of the camera. Weight writes pair the stored value with a revision number that tells the
 * renderer when to blend again. Effect setters other than exposure pass through one clamping
 * helper, which keeps the stored value when given a NaN.
 */
#include "platform/scene/render_components.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/node.h"

namespace lumetta {

// ---- camera ----

glm::ivec4 camera::pixel_rect(glm::ivec2 size) const {
    // Both edges are rounded and the size is taken as their difference, so neighbouring viewports
    // meet without a gap or overlap. On a target 101 wide, halves at 0 and 0.5 share the edge 51
    // and get widths 51 and 50.
    const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    const int x0 = static_cast<int>(std::lround(std::clamp(viewport.x, 0.0f, 1.0f) * w));
    const int y0 = static_cast<int>(std::lround(std::clamp(viewport.y, 0.0f, 1.0f) * h));
    const int x1 = static_cast<int>(std::lround(std::clamp(viewport.x + viewport.z, 0.0f, 1.0f) * w));
    const int y1 = static_cast<int>(std::lround(std::clamp(viewport.y + viewport.w, 0.0f, 1.0f) * h));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Inverts the node's pose by moving the world by -p first and then undoing the rotation. The
// node's scale is left out, so a scaled parent does not stretch the view.
glm::mat4 camera::view_matrix() const {
    const node& n = owner();
    const glm::quat r = n.world_rotation();
    const glm::vec3 p = n.world_position();
    return glm::mat4_cast(glm::inverse(r)) * glm::translate(glm::mat4(1.0f), -p);
}

ray camera::screen_point_to_ray(glm::vec2 pixel, glm::ivec2 size) const {
    const glm::ivec4 rect = pixel_rect(size);
    // At least 1, so an empty viewport does not divide by zero.
    const float w = std::max(1, rect.z), h = std::max(1, rect.w);
    // Maps the rectangle to -1..1: in an 800 pixel wide viewport starting at 0, pixel 400 gives 0
    // and pixel 800 gives 1. Pixels outside it go beyond that range and still yield a ray.
    const float ndc_x = (pixel.x - rect.x) / w * 2.0f - 1.0f;
    const float ndc_y = (pixel.y - rect.y) / h * 2.0f - 1.0f;
    const float tan_half = std::tan(glm::radians(fov_deg) * 0.5f);
    const float aspect = w / h;
    // Camera space: x right, y up, z forward (left-handed).
    const glm::vec3 dir_cam = glm::normalize(glm::vec3(ndc_x * tan_half * aspect, ndc_y * tan_half, 1.0f));
    const node& n = owner();
    return {n.world_position(), glm::normalize(n.world_rotation() * dir_cam)};
}

glm::vec3 camera::world_to_screen_point(const glm::vec3& p, glm::ivec2 size) const {
    const glm::ivec4 rect = pixel_rect(size);
    const glm::vec3 c = glm::vec3(view_matrix() * glm::vec4(p, 1.0f));
    const float tan_half = std::tan(glm::radians(fov_deg) * 0.5f);
    const float aspect = static_cast<float>(std::max(1, rect.z)) / std::max(1, rect.w);
    // Keeps the division finite for a point level with the camera. The returned z is the untouched
    // c.z; when it is negative the point lies behind the camera and its x and y are mirrored, so
    // check the sign before using them.
    const float z = std::abs(c.z) < 1e-6f ? 1e-6f : c.z;
    const float ndc_x = c.x / (z * tan_half * aspect), ndc_y = c.y / (z * tan_half);
    return {rect.x + (ndc_x + 1.0f) * 0.5f * rect.z, rect.y + (ndc_y + 1.0f) * 0.5f * rect.w, c.z};
}

void camera::remap(const reference_map& refs) { refs.fix(post_volume); }

// ---- skinned mesh ----

std::string skinned_mesh::blend_shape_name(int i) const {
    return i >= 0 && i < blend_shape_count() ? blend_shape_names[static_cast<std::size_t>(i)] : std::string{};
}

// Checked against m_weights itself, because blend_shape_names is public and can change length
// separately.
float skinned_mesh::weight(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < m_weights.size() ? m_weights[static_cast<std::size_t>(i)] : 0.0f;
}

void skinned_mesh::set_weight(int i, float w) {
    if (i < 0 || static_cast<std::size_t>(i) >= m_weights.size()) return;
    float& slot = m_weights[static_cast<std::size_t>(i)];
    // An equal value leaves the revision alone, so rewriting the same weight each frame costs no
    // new blend.
    if (slot == w) return;
    slot = w;
    ++m_weights_revision;
}

void skinned_mesh::set_blend_shapes(std::vector<std::string> names, std::vector<float> weights) {
    blend_shape_names = std::move(names);
    m_weights = std::move(weights);
    // One weight per name: missing ones become 0 and surplus ones are dropped, so 3 names with 5
    // weights keep the first 3.
    m_weights.resize(blend_shape_names.size(), 0.0f);
    ++m_weights_revision;
}

void skinned_mesh::remap(const reference_map& refs) {
    // Pointers are replaced in place, so each joint keeps its index and still matches its
    // inverse_bind entry.
    for (node*& j : joints) refs.fix(j);
}

// ---- effects ----

namespace {
// Out-of-range input lands on the nearer bound: a contrast of 150 is stored as 100.
float clamped(float v, float lo, float hi, float current) {
    if (std::isnan(v)) return current;  // a NaN would poison every later frame
    return std::clamp(v, lo, hi);
}
// Finite and just below the largest float, so positive infinity is stored as a finite number.
constexpr float unbounded = 3.0e38f;
}  // namespace

void color_adjustments::set_post_exposure(float ev) {
    // With no range to clamp to, infinities are ignored here along with NaN.
    if (std::isfinite(ev)) m_post_exposure = ev;
}
void color_adjustments::set_contrast(float v) { m_contrast = clamped(v, -100.0f, 100.0f, m_contrast); }
void color_adjustments::set_saturation(float v) { m_saturation = clamped(v, -100.0f, 100.0f, m_saturation); }

void bloom_effect::set_threshold(float v) { m_threshold = clamped(v, 0.0f, unbounded, m_threshold); }
void bloom_effect::set_intensity(float v) { m_intensity = clamped(v, 0.0f, unbounded, m_intensity); }
void bloom_effect::set_scatter(float v) { m_scatter = clamped(v, 0.0f, 1.0f, m_scatter); }

void depth_of_field::set_focus_distance(float m) { m_focus_distance = clamped(m, 0.1f, unbounded, m_focus_distance); }
void depth_of_field::set_focal_length(float mm) { m_focal_length = clamped(mm, 1.0f, 300.0f, m_focal_length); }
void depth_of_field::set_aperture(float f) { m_aperture = clamped(f, 1.0f, 32.0f, m_aperture); }

void white_balance::set_temperature(float v) { m_temperature = clamped(v, -100.0f, 100.0f, m_temperature); }
void white_balance::set_tint(float v) { m_tint = clamped(v, -100.0f, 100.0f, m_tint); }

void vignette_effect::set_intensity(float v) { m_intensity = clamped(v, 0.0f, 1.0f, m_intensity); }
void vignette_effect::set_smoothness(float v) { m_smoothness = clamped(v, 0.01f, 1.0f, m_smoothness); }

}  // namespace lumetta
