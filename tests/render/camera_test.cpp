// What each camera draws and where: scene orientation, layers, pixel rectangle, order, render
// targets, and which nodes count as drawn at all.
#include <cstdlib>

#include "render_fixture.h"

namespace lumetta::testing {
namespace {

class camera_test : public render_fixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(render_fixture::SetUp());
        scene->ambient_color = glm::vec4(1, 1, 1, 1);  // everything shows its base colour
    }
    // A small unlit square of the given colour at p.
    mesh_renderer& marker(const glm::vec3& p, const glm::vec4& color, float size_m = 0.5f) {
        mesh_renderer& m = add_mesh(make_quad(size_m, size_m), p, glm::vec3(0.0f), color);
        m.materials[0].kind = material_kind::unlit;
        return m;
    }
    // The tone map rolls saturated colours off a little, so pixels are told apart by what dominates.
    bool is(int x, int y, int r, int g, int b) const {
        const auto p = at(x, y);
        const int want[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
            if (want[c] > 128 ? p[c] < 200 : p[c] > 60) return false;
        return true;
    }
};

TEST_F(camera_test, scene_space_is_left_handed_y_up_with_the_camera_looking_along_z) {
    add_camera({0, 0, 0});
    marker({1.0f, 0, 3}, {1, 0, 0, 1});   // right
    marker({0, 1.0f, 3}, {0, 1, 0, 1});   // up
    marker({-1.0f, 0, 3}, {0, 0, 1, 1});  // left
    marker({0, 0, -3}, {1, 1, 1, 1});     // behind: never seen
    render();
    keep_image("orientation");
    const camera& cam = *scene->root().child(0)->get<camera>();
    auto seen = [&](const glm::vec3& p, int r, int g, int b) {
        const glm::vec3 s = cam.world_to_screen_point(p, size);
        return is(static_cast<int>(s.x), static_cast<int>(s.y), r, g, b);
    };
    EXPECT_TRUE(seen({1.0f, 0, 3}, 255, 0, 0));
    EXPECT_TRUE(seen({0, 1.0f, 3}, 0, 255, 0));
    EXPECT_TRUE(seen({-1.0f, 0, 3}, 0, 0, 255));
    EXPECT_GT(cam.world_to_screen_point({1.0f, 0, 3}, size).x, 40.0f);  // the right half of the picture
    EXPECT_GT(cam.world_to_screen_point({0, 1.0f, 3}, size).y, 30.0f);  // the upper half
    int white = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) white += is(x, y, 255, 255, 255);
    EXPECT_EQ(white, 0);

    // Turned 90 degrees about +y, the camera looks along +x: the red marker comes to the centre.
    scene->root().child(0)->set_local_euler_deg({0, 90, 0});
    scene->root().child(1)->set_local_position({3, 0, 0});
    scene->root().child(1)->set_local_euler_deg({0, 90, 0});
    render();
    EXPECT_TRUE(is(32, 24, 255, 0, 0));
}

TEST_F(camera_test, culling_mask_hides_layers_per_camera) {
    camera& cam = add_camera({0, 0, 0});
    mesh_renderer& gizmo = marker({0, 0, 3}, {1, 0, 0, 1});
    gizmo.owner().set_layer(5);
    render();
    EXPECT_TRUE(is(32, 24, 255, 0, 0));
    cam.culling_mask = ~(1u << 5);  // what the photo panel does
    render();
    EXPECT_TRUE(is(32, 24, 0, 0, 0));
    cam.culling_mask = 1u << 5;
    gizmo.owner().set_layer(4);
    render();
    EXPECT_TRUE(is(32, 24, 0, 0, 0));
}

TEST_F(camera_test, pixel_rect_limits_the_picture_and_cameras_draw_in_increasing_depth) {
    camera& left = add_camera({0, 0, 0});
    left.viewport = {0.0f, 0.0f, 0.5f, 1.0f};
    left.clear_color = {1, 0, 0, 1};
    camera& over = add_camera({0, 0, 0});
    over.viewport = {0.25f, 0.25f, 0.5f, 0.5f};
    over.clear_color = {0, 0, 1, 1};
    over.depth = 1;
    render();
    keep_image("pixel_rects");
    EXPECT_TRUE(is(4, 24, 255, 0, 0));
    EXPECT_TRUE(is(60, 24, 0, 0, 0));    // nobody draws the right edge
    EXPECT_TRUE(is(30, 24, 0, 0, 255));  // the deeper camera on top where both draw
    EXPECT_TRUE(is(20, 4, 255, 0, 0));   // below the second rectangle: the first camera
    EXPECT_TRUE(is(40, 24, 0, 0, 255));  // the second's rectangle reaches the right half
    EXPECT_TRUE(is(52, 24, 0, 0, 0));

    over.depth = -1;  // now it draws first, and the first covers it in the left half
    render();
    EXPECT_TRUE(is(20, 24, 255, 0, 0));
    EXPECT_TRUE(is(40, 24, 0, 0, 255));
}

TEST_F(camera_test, render_once_fills_the_target_even_for_a_disabled_camera) {
    camera& screen_cam = add_camera({0, 0, 0});
    screen_cam.clear_color = {0, 1, 0, 1};
    camera& snap = add_camera({0, 0, 0});
    snap.set_enabled(false);
    snap.clear_color = {0, 0, 1, 1};
    snap.target = std::make_shared<render_texture>();
    snap.target->width = 40;
    snap.target->height = 20;
    marker({0, 0, 3}, {1, 0, 0, 1}, 0.3f);

    render();
    EXPECT_EQ(snap.target->rendered_frames, 0u) << "without a request the target is left alone";
    EXPECT_TRUE(snap.target->rgba.empty());

    snap.render_once_requested = true;
    render();
    EXPECT_FALSE(snap.render_once_requested);
    EXPECT_EQ(snap.target->rendered_frames, 1u);
    ASSERT_EQ(snap.target->rgba.size(), 40u * 20u * 4u);
    auto texel = [&](int x, int y) {
        const std::uint8_t* p = &snap.target->rgba[(static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_GT(texel(20, 10)[0], 240);  // the red marker in the middle
    EXPECT_GT(texel(2, 2)[2], 240);    // the snapshot camera's own clear colour around it
    // The screen still shows only the screen camera.
    EXPECT_TRUE(is(2, 2, 0, 255, 0));

    render();
    EXPECT_EQ(snap.target->rendered_frames, 1u) << "once means once";
}

TEST_F(camera_test, a_subject_picture_draws_only_the_subject_lit_as_a_frame_lights_it_and_leaves_the_screen_alone) {
    camera& screen_cam = add_camera({0, 0, 0});
    screen_cam.clear_color = {0, 1, 0, 1};
    camera& snap = add_camera({0, 0, 0});
    snap.set_enabled(false);
    snap.target = std::make_shared<render_texture>();
    snap.target->width = 40;
    snap.target->height = 20;
    add_mesh(make_quad(20.0f, 20.0f), {0, 0, 6});  // a wall behind, not part of the subject
    node* subject = scene->create_node("figure");
    mesh_renderer& box = add_mesh(make_box({1.0f, 1.0f, 1.0f}), {0, 0, 3}, {20, 30, 0}, {0.9f, 0.5f, 0.3f, 1.0f});
    box.owner().set_parent(subject);
    add_light_at(light_type::spot, {1.5f, 1.0f, 0.0f}, {0, 0, 3}, 3.0f).spot_angle_deg = 60.0f;
    add_light_at(light_type::directional, {0, 3, 0}, {0, 0, 3}, 0.5f);
    const auto texel = [&](int x, int y) {
        const std::uint8_t* p = &snap.target->rgba[(static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };

    // First, before the renderer has drawn any frame: the picture's lights are its own.
    std::string error;
    ASSERT_TRUE(gpu->render_subject(*scene, snap, *subject, error)) << error;
    const std::vector<std::uint8_t> picture = snap.target->rgba;
    const auto box_alone = texel(20, 10), beside = texel(2, 2);
    snap.render_once_requested = true;
    render();
    const std::vector<std::uint8_t> screen = pixels;
    const auto box_in_frame = texel(20, 10), wall_in_frame = texel(2, 2);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(box_alone[c], box_in_frame[c], 3) << "channel " << c;
    EXPECT_GT(box_alone[0], 60);
    EXPECT_EQ(beside, (std::array<int, 3>{0, 0, 0})) << "the wall is not the subject";
    EXPECT_GT(wall_in_frame[0], 10);

    // Again after a frame: the same picture, and the screen keeps the frame it had.
    ASSERT_TRUE(gpu->render_subject(*scene, snap, *subject, error)) << error;
    EXPECT_EQ(snap.target->rgba, picture);
    EXPECT_EQ(gpu->read_screen_rgba(), screen);

    // A rehearsal counts no picture and changes neither the next picture nor the next frame.
    const std::uint64_t pictures = snap.target->rendered_frames;
    ASSERT_TRUE(gpu->render_subject(*scene, snap, *subject, error, renderer::subject_pass::rehearsal)) << error;
    EXPECT_EQ(snap.target->rendered_frames, pictures);
    EXPECT_EQ(gpu->read_screen_rgba(), screen);
    ASSERT_TRUE(gpu->render_subject(*scene, snap, *subject, error)) << error;
    EXPECT_EQ(snap.target->rgba, picture);
    snap.render_once_requested = true;
    render();
    EXPECT_EQ(pixels, screen);
}

TEST_F(camera_test, only_running_components_on_active_nodes_outside_templates_are_drawn) {
    add_camera({0, 0, 0});
    mesh_renderer& m = marker({0, 0, 3}, {1, 0, 0, 1});
    render();
    ASSERT_TRUE(is(32, 24, 255, 0, 0));

    m.set_enabled(false);
    render();
    EXPECT_TRUE(is(32, 24, 0, 0, 0)) << "disabled component";
    m.set_enabled(true);

    node* parent = scene->create_node("parent");
    m.owner().set_parent(parent);
    parent->set_active(false);
    render();
    EXPECT_TRUE(is(32, 24, 0, 0, 0)) << "inactive ancestor";
    parent->set_active(true);
    render();
    EXPECT_TRUE(is(32, 24, 255, 0, 0));

    m.owner().set_parent(&scene->template_root());
    scene->template_root().set_active(true);  // even a template root made active stays unseen
    render();
    EXPECT_TRUE(is(32, 24, 0, 0, 0)) << "template";
}

TEST_F(camera_test, effects_come_from_the_named_volume_else_the_first_running_one) {
    camera& cam = add_camera({0, 0, 0});
    marker({0, 0, 3}, {0.3f, 0.3f, 0.3f, 1}, 2.0f);
    render();
    const float plain = luma(32, 24);
    volume& dim = scene->create_node("dim")->add_component<volume>();
    dim.profile.color.emplace();
    dim.profile.color->set_post_exposure(-2.0f);
    volume& bright = scene->create_node("bright")->add_component<volume>();
    bright.profile.color.emplace();
    bright.profile.color->set_post_exposure(1.5f);

    cam.post_processing = true;
    render();
    EXPECT_LT(luma(32, 24), plain - 20.0f) << "no volume named: the first running one";
    cam.post_volume = &bright;
    render();
    EXPECT_GT(luma(32, 24), plain + 20.0f) << "the named one";
    bright.set_enabled(false);
    render();
    EXPECT_LT(luma(32, 24), plain - 20.0f) << "a named volume that is not running gives way";
    cam.post_processing = false;
    render();
    EXPECT_NEAR(luma(32, 24), plain, 1.0f) << "no effects at all";
}

TEST_F(camera_test, multisampling_smooths_edges_and_keeps_the_picture) {
    add_camera({0, 0, 0});
    mesh_renderer& m = marker({0, 0, 3}, {0.7f, 0.7f, 0.7f, 1}, 1.5f);
    m.owner().set_local_euler_deg({0, 0, 25});  // slanted edges
    auto partial = [&] {
        int n = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) n += at(x, y)[0] > 20 && at(x, y)[0] < 160;
        return n;
    };
    render();
    const int aliased = partial();
    const std::vector<std::uint8_t> plain = pixels;
    const auto centre = at(32, 24);
    gpu->set_msaa_samples(4);
    EXPECT_EQ(gpu->msaa_samples(), 4);
    render();
    keep_image("msaa");
    EXPECT_GT(partial(), aliased + 20) << "edge pixels take in-between values";
    EXPECT_EQ(at(32, 24), centre) << "inside, the picture is the same";
    // The two take turns on one scene target of this size (a photo at the screen's size).
    gpu->set_msaa_samples(1);
    render();
    EXPECT_EQ(pixels, plain) << "without samples again, the picture of before";
}

TEST_F(camera_test, a_photo_larger_than_the_screen_has_its_own_size_and_leaves_the_screen_as_it_was) {
    add_camera({0, 0, 0});
    mesh_renderer& m = marker({0, 0, 3}, {0.7f, 0.2f, 0.2f, 1}, 1.5f);
    m.owner().set_local_euler_deg({0, 0, 25});
    render();
    const std::vector<std::uint8_t> screen = pixels;
    gpu->set_msaa_samples(4);
    const glm::ivec2 photo_size{96, 72};
    // Read as the PNG writer reads it: groups of rows from the top, each group's last row first.
    std::vector<std::uint8_t> photo(static_cast<std::size_t>(photo_size.x * photo_size.y * 4));
    const std::size_t row = photo_size.x * 4;
    std::string error;
    ASSERT_TRUE(gpu->render_photo(*scene, photo_size, [&](const renderer::rows_reader& rows) {
        for (int first = 0; first < photo_size.y; first += 10) {
            const int count = std::min(10, photo_size.y - first);
            std::vector<std::uint8_t> group(count * row);
            if (!rows(first, count, group.data())) return false;
            // Back into one bottom-up picture, as read_screen_rgba() gives it.
            std::copy(group.begin(), group.end(), photo.begin() + static_cast<long>((photo_size.y - first - count) * row));
        }
        return !rows(photo_size.y - 1, 2, photo.data());  // past the bottom: refused
    }, error)) << error;
    EXPECT_EQ(gpu->screen_size(), size);
    EXPECT_EQ(gpu->read_screen_rgba(), screen) << "the screen keeps its picture";
    // The same picture as the screen drawn at that size.
    size = photo_size;
    render();
    EXPECT_EQ(photo, pixels);
}

// A photo's targets stay for the next photo of its size: one of another size in between (a window
// resized) must neither show the last one's pixels nor keep its size. The large size is drawn in
// two bands of columns, each resolved to its own place, with the seam through one marker and
// another in one band alone (a band draws only what reaches it): against the picture drawn
// without multisampling, only the markers' edges may differ.
TEST_F(camera_test, photos_of_two_sizes_in_turn_keep_their_own_size_and_picture) {
    add_camera({0, 0, 0});
    mesh_renderer& m = marker({0, 0, 3}, {0.2f, 0.7f, 0.3f, 1}, 1.5f);
    m.owner().set_local_euler_deg({0, 0, 25});
    marker({0.8f, 0.7f, 3}, {0.8f, 0.7f, 0.2f, 1}, 0.3f);  // in one band alone
    render();
    gpu->set_msaa_samples(4);
    const glm::ivec2 small{96, 72}, large{1280, 400};  // large: two bands of 640 columns
    const std::vector<std::vector<std::uint8_t>> taken = {take_photo(large), take_photo(small), take_photo(large),
                                                          take_photo(small)};
    EXPECT_EQ(gpu->screen_size(), size) << "the screen keeps its size";
    gpu->set_msaa_samples(1);
    for (const glm::ivec2 at : {large, small}) {
        const std::size_t first = at == large ? 0 : 1;
        EXPECT_EQ(taken[first + 2], taken[first]) << at.x << "x" << at.y << ": after a photo of the other size";
        size = at;
        render();
        int apart = 0, edge_budget = (at.x + at.y) * 2;  // the markers' outlines, a pixel or two wide
        for (std::size_t i = 0; i < pixels.size(); ++i) apart += std::abs(taken[first][i] - pixels[i]) > 2;
        EXPECT_LT(apart, edge_budget) << at.x << "x" << at.y << ": beyond the markers' edges the photo is the plain picture";
    }
}

}  // namespace
}  // namespace lumetta::testing
