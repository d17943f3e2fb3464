/*
 * Solves limb reaching in closed form, with angles in degrees at the interface and radians inside.
 * The bend solver turns the wanted distance into candidate angles, limits each to the joint's
 * range and measures it again with the forward formula, so the choice rests on bends the joint can
 * take. The two aiming functions stand alone, and nothing keeps state between calls.
 */
#include "character/limb_ik.h"

#include <array>
#include <cmath>

#include "platform/scene/node.h"

namespace lumetta {

namespace {
constexpr float pi = 3.14159265358979f;

float wrap_into(float a_deg, float lo, float hi) {
    // Brings an angle into [lo, hi] by whole turns when that is possible.
    while (a_deg < lo) a_deg += 360.0f;
    while (a_deg - 360.0f >= lo) a_deg -= 360.0f;
    (void)hi;
    // May still lie above the upper limit: with lo = 0 and hi = 150, -90 becomes 270, so the
    // caller clamps afterwards.
    return a_deg;
}
}  // namespace

float hinge_reach(const hinge_chain& c, float x_deg) {
    const glm::quat q = euler_deg_to_quat(glm::vec3(x_deg, c.mid_euler.y, c.mid_euler.z));
    return glm::length(c.mid_offset + q * c.end_offset);
}

float hinge_bend_for_distance(const hinge_chain& c, float distance) {
    // |m + qY qX(t) qZ d| = |qY^-1 m + qX(t) (qZ d)| = sqrt(k + 2 (a cos t + b sin t)).
    const glm::quat qy = glm::angleAxis(glm::radians(c.mid_euler.y), glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(glm::radians(c.mid_euler.z), glm::vec3(0, 0, 1));
    const glm::vec3 m = glm::inverse(qy) * c.mid_offset;
    const glm::vec3 e = qz * c.end_offset;
    // The squared distance is k + 2 r cos(t - phi), so the bend must satisfy r cos(t - phi) =
    // want. With m = e = (0, -1, 0) and distance sqrt(2): k = 2, a = 1, b = 0, want = 0, and t is
    // +90 or -90 degrees.
    const float k = glm::dot(m, m) + glm::dot(e, e) + 2.0f * m.x * e.x;
    const float a = m.y * e.y + m.z * e.z;
    const float b = m.z * e.y - m.y * e.z;
    const float r = std::sqrt(a * a + b * b);
    const float phi = std::atan2(b, a);
    const float want = (distance * distance - k) * 0.5f;

    std::array<float, 4> candidates{};
    int n = 0;
    // The hinge's turn does not change the distance here, and want / r would divide by zero, so
    // the current angle stays, limited to the range.
    if (r < 1e-9f) return glm::clamp(c.mid_euler.x, c.min_x_deg, c.max_x_deg);
    if (std::abs(want) <= r) {
        const float spread = std::acos(want / r);
        candidates[n++] = phi + spread;
        candidates[n++] = phi - spread;
    } else {
        candidates[n++] = want > r ? phi : phi + pi;
    }
    // The range's ends are candidates too: when the exact answer lies outside, the nearer end wins.
    candidates[n++] = glm::radians(c.min_x_deg);
    candidates[n++] = glm::radians(c.max_x_deg);

    float best = glm::clamp(c.mid_euler.x, c.min_x_deg, c.max_x_deg);
    float best_error = INFINITY;
    for (int i = 0; i < n; ++i) {
        float t = glm::degrees(candidates[i]);
        t = glm::clamp(wrap_into(t, c.min_x_deg, c.max_x_deg), c.min_x_deg, c.max_x_deg);
        const float error = std::abs(hinge_reach(c, t) - distance);
        const bool better = error < best_error - 1e-6f ||
                            (error < best_error + 1e-6f && std::abs(t - c.mid_euler.x) < std::abs(best - c.mid_euler.x));
        if (better) {
            best = t;
            best_error = error;
        }
    }
    return best;
}

glm::quat rotation_between(const glm::vec3& from, const glm::vec3& to) {
    const float lf = glm::length(from), lt = glm::length(to);
    if (lf < 1e-9f || lt < 1e-9f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = from / lf, t = to / lt;
    const float d = glm::dot(f, t);
    // For nearly opposite directions both 1 + d and the cross product vanish, so half a turn about
    // some perpendicular axis is used; the second cross product covers f lying along x.
    if (d < -0.999999f) {
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), f);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), f);
        return glm::angleAxis(pi, glm::normalize(axis));
    }
    const glm::vec3 c = glm::cross(f, t);
    // (1 + cos, sin * axis) normalizes to the half-angle quaternion, with no trigonometry needed.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::vec3 look_euler(const glm::vec3& direction, float s) {
    const float len = glm::length(direction);
    if (len < 1e-9f) return glm::vec3(0.0f);
    const glm::vec3 d = direction / len;
    // qY(y) qX(x) (0, 0, s) = s (cos x sin y, -sin x, cos x cos y)
    const float x = std::asin(glm::clamp(-s * d.y, -1.0f, 1.0f));
    const float y = std::atan2(s * d.x, s * d.z);
    return glm::vec3(glm::degrees(x), glm::degrees(y), 0.0f);
}

}  // namespace lumetta
