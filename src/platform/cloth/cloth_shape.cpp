#include "platform/cloth/cloth_shape.h"

#include <algorithm>
#include <cmath>

namespace lumetta {

namespace {

struct axis_point {
    glm::vec3 point;
    float radius_m;
};

axis_point nearest_on_axis(const cloth_shape& s, const glm::vec3& p) {
    const glm::vec3 axis = s.end - s.start;
    const float length2 = glm::dot(axis, axis);
    float t = 0.0f;
    if (length2 > 1e-12f) t = std::clamp(glm::dot(p - s.start, axis) / length2, 0.0f, 1.0f);
    return {s.start + axis * t, s.start_radius_m + (s.end_radius_m - s.start_radius_m) * t};
}

}  // namespace

float cloth_shape_distance(const cloth_shape& s, const glm::vec3& p) {
    const axis_point q = nearest_on_axis(s, p);
    return glm::length(p - q.point) - q.radius_m;
}

bool cloth_shape_push_out(const cloth_shape& now, const cloth_shape& before, glm::vec3& p, float margin_m,
                          const glm::vec3& from, const glm::vec3& home, glm::vec3& normal) {
    const axis_point q = nearest_on_axis(now, p);
    const float reach = q.radius_m + margin_m;
    glm::vec3 away = p - q.point;
    const float away2 = glm::dot(away, away);
    const bool inside = away2 < reach * reach;
    if (!inside) {
        // Far from the solid before and after, the point cannot have gone through it (the cheap
        // test first: most points of a cloth are nowhere near most solids).
        const float solid_moved = std::max(glm::length(now.start - before.start), glm::length(now.end - before.end));
        const float moved = glm::length(p - from) + solid_moved;
        if (away2 > (reach + moved) * (reach + moved)) return false;
    }
    const axis_point was = nearest_on_axis(before, from);
    const glm::vec3 came = from - was.point;  // where the point was, seen from the solid
    const float came2 = glm::dot(came, came);
    const bool crossed = came2 > 1e-12f && glm::dot(away, came) < 0.0f;
    if (!inside && !crossed) return false;
    const axis_point home_axis = nearest_on_axis(now, home);
    const glm::vec3 home_side = home - home_axis.point;
    const bool home_outside = glm::dot(home_side, home_side) > home_axis.radius_m * home_axis.radius_m;
    if (!inside) {
        if (home_outside && glm::dot(away, home_side) > 0.0f) return false;  // it went home: let it
        away = came;
    } else if (home_outside) {
        if (glm::dot(away, home_side) < 0.0f || away2 < 1e-12f) away = home_side;
    } else if (crossed || away2 < 1e-12f) {
        away = came;
    }
    float d = glm::length(away);
    if (!(d > 1e-6f)) {
        // Nothing tells a side (the point sat on the axis all along): leave upwards.
        away = glm::vec3(0.0f, 1.0f, 0.0f);
        d = 1.0f;
    }
    normal = away / d;
    p = q.point + normal * reach;
    return true;
}

cloth_shape cloth_shape_lerp(const cloth_shape& a, const cloth_shape& b, float t) {
    return {a.start + (b.start - a.start) * t, a.end + (b.end - a.end) * t,
            a.start_radius_m + (b.start_radius_m - a.start_radius_m) * t,
            a.end_radius_m + (b.end_radius_m - a.end_radius_m) * t};
}

}  // namespace lumetta
