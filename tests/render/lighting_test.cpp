#include "render_fixture.h"

namespace lumetta::testing {
namespace {

using lighting_test = render_fixture;

// A wall facing the camera 3 m ahead, filling the view.

TEST_F(lighting_test, front_face_of_a_quad_is_lit_and_drawn) {
    add_camera({0, 0, -3});
    add_mesh(make_quad(10, 10), {0, 0, 0});
    add_light(light_type::directional, {0, 0, -5}, {0, 0, 0}, 1.0f);
    scene->ambient_color = glm::vec4(0, 0, 0, 1);
    render();
    keep_image("front_face");
    EXPECT_GT(luma(32, 24), 100.0f);

    // The same quad turned around shows its back, which a single-sided material does not draw.
    scene->root().child(1)->set_local_euler_deg({0, 180, 0});
    render();
    EXPECT_LT(luma(32, 24), 2.0f);
}

}  // namespace
}  // namespace lumetta::testing
