/*
 * Tests rays against spheres and boxes and works out their world bounds. A ray is carried into the
 * node's local space by the inverse world matrix and checked there, then handed to the shape's own
 * intersect_local, which relies on a finite, non-zero direction. Bounds go the other way, from
 * local corners out to world space.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/scene/node.h"

namespace lumetta {

std::optional<float> collider::intersect(const ray& r) const {
    const glm::mat4 to_local = glm::inverse(owner().world_matrix());
    const glm::vec3 origin = glm::vec3(to_local * glm::vec4(r.origin, 1.0f));
    const glm::vec3 direction = glm::vec3(to_local * glm::vec4(r.direction, 0.0f));
    // One sum checks six values, since a NaN or infinity in any of them carries through. A node
    // scaled to zero has no usable inverse and is missed here.
    if (!std::isfinite(origin.x + origin.y + origin.z + direction.x + direction.y + direction.z)) return std::nullopt;
    if (glm::dot(direction, direction) <= 0.0f) return std::nullopt;
    return intersect_local(origin, direction);
}

namespace {
// The eight corners of a local box carried into world space, enclosed by one axis-aligned box.
world_bounds enclose(const node& n, const glm::vec3& center, const glm::vec3& half) {
    const glm::mat4 m = n.world_matrix();
    // Starts inverted, so the first corner replaces both ends.
    world_bounds b{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner = center + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        const glm::vec3 p = glm::vec3(m * glm::vec4(corner, 1.0f));
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}
}  // namespace

// ---- sphere ----

world_bounds sphere_collider::bounds() const { return enclose(owner(), center, glm::vec3(radius_m)); }

std::optional<float> sphere_collider::intersect_local(const glm::vec3& origin, const glm::vec3& direction) const {
    const glm::vec3 oc = origin - center;
    const float a = glm::dot(direction, direction);
    const float b = glm::dot(oc, direction);
    const float c = glm::dot(oc, oc) - radius_m * radius_m;
    if (c <= 0.0f) return std::nullopt;  // starts inside
    // The quadratic is a*t*t + 2*b*t + c = 0, so the usual 4 and 2 cancel. With radius 0.5, origin
    // 2 units before the centre and a unit direction at it: b = -2, c = 3.75, disc = 0.25, t =
    // 1.5.
    const float disc = b * b - a * c;
    if (disc < 0.0f) return std::nullopt;
    const float t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f) return std::nullopt;  // the sphere is behind the ray
    return t;
}

// ---- box ----

world_bounds box_collider::bounds() const { return enclose(owner(), center, size_m * 0.5f); }

std::optional<float> box_collider::intersect_local(const glm::vec3& origin, const glm::vec3& direction) const {
    // A negative size would swap lo and hi and make every origin count as outside.
    const glm::vec3 half = glm::abs(size_m) * 0.5f;
    const glm::vec3 lo = center - half;
    const glm::vec3 hi = center + half;
    bool inside = true;
    float t_near = -std::numeric_limits<float>::infinity();
    float t_far = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float o = origin[axis];
        const float d = direction[axis];
        if (o < lo[axis] || o > hi[axis]) inside = false;
        // Dividing by zero here would give NaN for an origin exactly on a face.
        if (d == 0.0f) {
            if (o < lo[axis] || o > hi[axis]) return std::nullopt;  // parallel to this slab and outside it
            continue;
        }
        float t0 = (lo[axis] - o) / d;
        float t1 = (hi[axis] - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        t_near = std::max(t_near, t0);
        t_far = std::min(t_far, t1);
        if (t_near > t_far) return std::nullopt;
    }
    // An origin on a face counts as inside; t_near can be 0 there and would pass the sign test
    // alone.
    if (inside || t_near < 0.0f) return std::nullopt;
    return t_near;
}

}  // namespace lumetta
