// Simple meshes built in code for the set: quads for backdrops and panels, a floor, boxes and
// spheres. Scene space, clockwise winding seen from the front.
#pragma once

#include <memory>

#include "platform/mesh.h"

namespace lumetta {

// A width x height rectangle centred at the origin in the xy-plane, facing -z (towards a camera
// in front of it), uv (0,0) at the bottom-left.
std::shared_ptr<mesh_data> make_quad(float width, float height);
// A width x depth rectangle in the xz-plane facing +y, split into cells x cells squares.
std::shared_ptr<mesh_data> make_floor(float width, float depth, int cells = 1);
std::shared_ptr<mesh_data> make_box(const glm::vec3& size);
std::shared_ptr<mesh_data> make_sphere(float radius, int rings = 16, int segments = 24);

}  // namespace lumetta
