/*
 * Converts left-handed scene poses, which look along +z, into OpenGL view and projection matrices,
 * and tests bounds for visibility. A scene view passes through gl_view_from_scene before
 * gl_perspective is applied, and frustum can read its planes from that product. Empty boxes stay
 * empty when transformed and intersect nothing.
 */
#include "platform/render/scene_space.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace lumetta {

bool aabb::intersects_sphere(const glm::vec3& c, float r) const {
    if (empty()) return false;
    const glm::vec3 nearest = glm::clamp(c, min, max);
    const glm::vec3 d = nearest - c;
    return glm::dot(d, d) <= r * r;
}

aabb transform_bounds(const glm::mat4& m, const aabb& b) {
    aabb out;
    if (b.empty()) return out;
    // Arvo's method: each output axis is the sum of the extreme products per input axis.
    const glm::vec3 t(m[3]);
    out.min = out.max = t;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) {
            // A negative factor swaps the ends: -2 over 1..3 gives -2 and -6, so the minimum must
            // take -6.
            const float a = m[col][row] * b.min[col], c = m[col][row] * b.max[col];
            out.min[row] += std::min(a, c);
            out.max[row] += std::max(a, c);
        }
    return out;
}

glm::mat4 gl_view_from_scene(const glm::mat4& scene_view) {
    // glm::perspective looks down -z. Applied after the view, the flip turns a point 5 ahead from
    // z = 5 into z = -5.
    glm::mat4 flip(1.0f);
    flip[2][2] = -1.0f;
    return flip * scene_view;
}

glm::mat4 scene_look_to(const glm::vec3& eye, const glm::vec3& forward, const glm::vec3& up) {
    // `forward` must not be zero, or NaN spreads through the whole matrix.
    const glm::vec3 f = glm::normalize(forward);
    glm::vec3 u = up - f * glm::dot(up, f);
    if (glm::dot(u, u) < 1e-8f) {
        // Looking straight along `up`: any perpendicular will do.
        u = std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
        u = u - f * glm::dot(u, f);
    }
    u = glm::normalize(u);
    // Left-handed: right = up x forward.
    const glm::vec3 r = glm::cross(u, f);
    glm::mat4 camera_to_world(1.0f);
    camera_to_world[0] = glm::vec4(r, 0.0f);
    camera_to_world[1] = glm::vec4(u, 0.0f);
    camera_to_world[2] = glm::vec4(f, 0.0f);
    camera_to_world[3] = glm::vec4(eye, 1.0f);
    return glm::inverse(camera_to_world);
}

glm::mat4 gl_perspective(float fov_y_deg, float aspect, float near_m, float far_m) {
    return glm::perspective(glm::radians(fov_y_deg), aspect, near_m, far_m);
}

frustum::frustum(const glm::mat4& m) {
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // Clip space keeps -w <= x <= w, so row3 + row0 is the left plane, positive inside. The planes
    // are not normalised; only the sign of a distance is meaningful.
    m_planes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
}

bool frustum::intersects(const aabb& b) const {
    if (b.empty()) return false;
    for (const glm::vec4& p : m_planes) {
        // The corner furthest along the plane's normal.
        const glm::vec3 v(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z);
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0.0f) return false;
    }
    // This errs towards visible: a box outside near a frustum corner can still pass all six
    // planes.
    return true;
}

}  // namespace lumetta
