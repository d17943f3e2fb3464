// The solid a cloth collides with, in world space: a capsule whose radius may taper from one end to
// the other, and a sphere as the capsule whose ends meet. Pure functions, no scene graph.
#pragma once

#include <glm/glm.hpp>

namespace lumetta {

struct cloth_shape {
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    float start_radius_m = 0.0f;
    float end_radius_m = 0.0f;

    static cloth_shape sphere(const glm::vec3& centre, float radius_m) { return {centre, centre, radius_m, radius_m}; }
    static cloth_shape capsule(const glm::vec3& a, const glm::vec3& b, float radius_a_m, float radius_b_m) {
        return {a, b, radius_a_m, radius_b_m};
    }
};

// Distance from p to the shape's surface: negative inside. The radius is taken at the axis point
// nearest p, which for a tapered capsule is a close, slightly generous stand-in for the true solid.
float cloth_shape_distance(const cloth_shape& s, const glm::vec3& p);

// Keeps a point out of the solid's surface grown by margin_m, and on the right side of it. The
// point moved from `from` to p while the solid moved from `before` to `now`; `home` is where the
// point belongs (its place on the garment's fitted shape). A point inside leaves on home's side of
// the solid when home lies outside it, else on the side it came from, else the nearest way; so a
// point that a pose change left on the wrong side of a leg goes back once the leg presses it. A
// point that passed right through the solid in one step (a leg swinging through a skirt) goes back
// to the side it came from unless that took it home. Returns whether p moved; `normal` gets the
// outward direction then.
bool cloth_shape_push_out(const cloth_shape& now, const cloth_shape& before, glm::vec3& p, float margin_m,
                          const glm::vec3& from, const glm::vec3& home, glm::vec3& normal);

// The shape between two poses (t = 0: a, t = 1: b), for stepping between frames.
cloth_shape cloth_shape_lerp(const cloth_shape& a, const cloth_shape& b, float t);

}  // namespace lumetta
