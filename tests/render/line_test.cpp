// Line renderers: screen-space width, loops, node space and layers.
#include "render_fixture.h"

namespace lumetta::testing {
namespace {

// Each test places lines in a scene seen by a camera at the origin, renders, and judges the
// picture by its greenish pixels: green_rows measures thickness down one column, while green
// projects a scene point through cam and tests the pixel it lands on.
class line_test : public render_fixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(render_fixture::SetUp());
        cam = &add_camera({0, 0, 0});
    }
    line_renderer& add_line(std::vector<glm::vec3> points, float width_px) {
        node* n = scene->create_node("line");
        line_renderer& l = n->add_component<line_renderer>();
        l.points = std::move(points);
        l.width_px = width_px;
        l.color = glm::vec4(0.2f, 0.8f, 0.2f, 1.0f);
        return l;
    }
    int green_rows(int x) const {
        int n = 0;
        for (int y = 0; y < size.y; ++y) n += at(x, y)[1] > 100 && at(x, y)[0] < 100;
        return n;
    }
    // Uses the camera's present state, so cam must belong to the current scene and the point must
    // project inside the image.
    bool green(const glm::vec3& world) const {
        const glm::vec3 p = cam->world_to_screen_point(world, size);
        const auto c = at(static_cast<int>(p.x), static_cast<int>(p.y));
        return c[1] > 100 && c[0] < 100;
    }
    camera* cam = nullptr;
};

TEST_F(line_test, width_is_in_pixels_whatever_the_distance) {
    for (float width : {2.0f, 6.0f}) {
        for (float z : {2.0f, 8.0f}) {
            // A fresh world keeps earlier lines out of the count; cam pointed into the old one, so
            // it is set again.
            scene = std::make_unique<world>(log);
            cam = &add_camera({0, 0, 0});
            add_line({{-10, 0, z}, {10, 0, z}}, width);
            render();
            EXPECT_NEAR(green_rows(32), width, 1.0f) << "width " << width << " at " << z << " m";
        }
    }
}

TEST_F(line_test, loops_close_and_node_space_points_follow_their_node) {
    line_renderer& square = add_line({{-1, -1, 4}, {-1, 1, 4}, {1, 1, 4}, {1, -1, 4}}, 3.0f);
    render();
    EXPECT_TRUE(green({-1, 0, 4}));
    // This is the middle of the missing edge, between the last point (1, -1, 4) and the first (-1,
    // -1, 4).
    EXPECT_FALSE(green({0, -1, 4})) << "an open line does not join its ends";
    square.loop = true;
    render();
    EXPECT_TRUE(green({0, -1, 4}));

    square.world_space = false;
    square.owner().set_local_position({0, 0, 2});  // points now sit 2 m further
    render();
    keep_image("line_square");
    EXPECT_TRUE(green({-1, 0, 6}));
    // Seen from the origin, x/z is -1/4 here but -1/6 at the moved edge, so the two land on
    // different pixels.
    EXPECT_FALSE(green({-1, 0, 4}));
}

TEST_F(line_test, gizmo_lines_on_layer_five_hide_from_a_photo_camera) {
    line_renderer& l = add_line({{-10, 0, 3}, {10, 0, 3}}, 4.0f);
    l.owner().set_layer(5);
    render();
    EXPECT_GT(green_rows(32), 2);
    // Clears bit 5 alone, leaving the other layers visible.
    cam->culling_mask = ~(1u << 5);
    render();
    EXPECT_EQ(green_rows(32), 0);
}

TEST_F(line_test, a_line_reaching_behind_the_camera_is_clipped_not_lost) {
    add_line({{0.5f, 0, -5}, {0.5f, 0, 20}}, 3.0f);  // from behind the camera into the distance
    render();
    EXPECT_TRUE(green({0.5f, 0, 3}));
    EXPECT_TRUE(green({0.5f, 0, 10}));
}

}  // namespace
}  // namespace lumetta::testing
