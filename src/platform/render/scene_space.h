// The one place where the left-handed scene space (y up, z forward) meets GL's right-handed eye
// space, plus the small bounds and frustum maths the renderer culls and fits shadows with.
//
// The view matrix gets its z flipped: scene points keep their screen positions, so triangles that
// are clockwise seen from the front (mesh.h) stay clockwise on screen, and the renderer draws with
// glFrontFace(GL_CW).
#pragma once

#include <array>
#include <limits>

#include <glm/glm.hpp>

namespace lumetta {

struct aabb {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{-std::numeric_limits<float>::max()};

    bool empty() const { return min.x > max.x; }
    void add(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void add(const aabb& b) {
        if (b.empty()) return;
        min = glm::min(min, b.min);
        max = glm::max(max, b.max);
    }
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 extent() const { return (max - min) * 0.5f; }
    bool intersects_sphere(const glm::vec3& c, float r) const;
    bool operator==(const aabb&) const = default;
};

// The box around the transformed corners of b.
aabb transform_bounds(const glm::mat4& m, const aabb& b);

// Scene-space view matrix (world to camera, camera looking down +z) to a GL view matrix.
glm::mat4 gl_view_from_scene(const glm::mat4& scene_view);
// World to camera for an eye at `eye` looking along `forward` with `up` roughly up, scene space.
glm::mat4 scene_look_to(const glm::vec3& eye, const glm::vec3& forward, const glm::vec3& up);
// Standard GL perspective (depth 0..1 after the viewport transform, not reversed).
glm::mat4 gl_perspective(float fov_y_deg, float aspect, float near_m, float far_m);

// Six planes of a GL clip matrix (view-projection), for box tests.
class frustum {
public:
    explicit frustum(const glm::mat4& clip_from_world);
    // False only when the box lies wholly outside one plane (conservative).
    bool intersects(const aabb& b) const;

private:
    std::array<glm::vec4, 6> m_planes;
};

}  // namespace lumetta
