// A scene target keeps its picture from one frame to the next and draws again only what can have
// changed: frame after frame, the picture must be the one a renderer drawing every pass whole
// gives, whatever moved, lit, blended, drew lines or drew into the same target in between.
#include "render_fixture.h"

#include <functional>

namespace lumetta::testing {
namespace {

class scene_reuse_test : public render_fixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(render_fixture::SetUp());
        std::string error;
        whole = renderer::create(log, error);
        ASSERT_TRUE(whole) << error;
        whole->set_scene_reuse(false);
        size = {192, 128};  // cells of 32 pixels: 6 x 4
    }
    void TearDown() override {
        whole.reset();
        render_fixture::TearDown();
    }

    // A wall at z = 0 and a floor below, a camera before them, a soft spot light and a sun; the
    // sun casts too when `sun_shadows`, and a shadowed bulb shines too when `bulb`. Answers the
    // box standing before the wall.
    node& set(bool sun_shadows, bool bulb = false) {
        scene = std::make_unique<world>(log);
        scene->ambient_color = glm::vec4(0.05f, 0.05f, 0.05f, 1);
        cam = &add_camera({0.4f, 0.3f, -2.2f});
        look_at(cam->owner(), {0.2f, -0.2f, 0});
        add_mesh(make_quad(10, 10), {0, 0, 0});
        add_mesh(make_floor(10, 10), {0, -1.0f, -3.0f});
        light& spot = add_light_at(light_type::spot, {0.3f, 0.6f, -3}, {0, -0.3f, 0}, 2.0f);
        spot.spot_angle_deg = 100.0f;
        spot.shadows = shadow_mode::soft;
        spot.shadow_strength = 1.0f;
        light& sun = add_light_at(light_type::directional, {2, 4, -3}, {0, 0, 0}, 0.8f);
        sun.shadows = sun_shadows ? shadow_mode::soft : shadow_mode::none;
        sun.shadow_strength = 1.0f;
        if (bulb) {
            light& point = add_light_at(light_type::point, {-0.5f, 0.2f, -1.4f}, {0, 0, 0}, 1.2f, 4.0f);
            point.shadows = shadow_mode::soft;
            point.shadow_strength = 1.0f;
        }
        return add_mesh(make_box({0.3f, 0.3f, 0.3f}), {0, -0.3f, -0.6f}).owner();
    }

    // Draws the scene with both renderers; answers how many bytes differ.
    int frame(const std::function<void()>& between = {}) {
        if (between) between();
        gpu->render(*scene, size);
        const std::vector<std::uint8_t> kept = gpu->read_screen_rgba();
        if (between) between();
        whole->render(twin ? *twin : *scene, size);
        pixels = whole->read_screen_rgba();
        int differ = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) differ += kept[i] != pixels[i];
        return differ;
    }
    // Runs `frames` frames, `step(f)` before each; every one must match. Answers the frames drawn
    // over the kept picture.
    // `each(f)` runs before each renderer draws.
    std::uint64_t run(int frames, const std::function<void(int)>& step, const std::function<void(int)>& each = {}) {
        const std::uint64_t before = gpu->stats().reused_frames;
        for (int f = 0; f < frames; ++f) {
            SCOPED_TRACE(::testing::Message() << "frame " << f);
            step(f);
            EXPECT_EQ(frame(each ? std::function<void()>([&] { each(f); }) : std::function<void()>()), 0);
            if (::testing::Test::HasFailure()) break;
        }
        return gpu->stats().reused_frames - before;
    }

    std::unique_ptr<renderer> whole;  // draws every pass whole
    // What `whole` draws instead of the scene when set (a model's textures go to the GPU once:
    // the first renderer that uploads them lets the decoded pictures go).
    std::unique_ptr<world> twin;
    camera* cam = nullptr;
};

TEST_F(scene_reuse_test, a_caster_moving_before_a_wall_moves_its_shadow_on_the_wall_and_the_floor) {
    struct row {
        bool sun_shadows, bulb;
        const char* name;
    };
    for (const row& r : {row{false, false, "the spot alone casts"}, row{true, false, "the sun casts"},
                         row{false, true, "a bulb's cube casts"}}) {
        SCOPED_TRACE(r.name);
        const bool sun_shadows = r.sun_shadows;
        node& box = set(sun_shadows, r.bulb);
        // The sun's map is fitted around the solid casters, and kept while they stay well inside it:
        // its caster breathes, as a figure's pose does.
        const float step = sun_shadows ? 0.004f : 0.07f;
        const std::uint64_t reused = run(8, [&](int f) {
            box.set_local_position({-0.3f + step * static_cast<float>(f), -0.3f + 0.3f * step * f, -0.6f});
        });
        EXPECT_GE(reused, 6u);
        // A bulb close by throws a large shadow: more of the picture is drawn again.
        EXPECT_LT(gpu->stats().scene_pixels_last_frame, size.x * size.y / (r.bulb ? 1 : 2));
    }
}

TEST_F(scene_reuse_test, an_object_that_starts_moving_and_stops_again_and_a_light_or_the_camera_that_changes) {
    node& box = set(false);
    mesh_renderer& ball = add_mesh(make_sphere(0.15f), {0.5f, -0.5f, -0.9f});
    ball.cast_shadows = false;  // where it was is drawn again for its own sake, not its shadow's
    node& other = ball.owner();
    light* spot = nullptr;
    std::vector<light*> lights;
    scene->root().get_all_in_children(lights);
    for (light* l : lights)
        if (l->type == light_type::spot) spot = l;
    ASSERT_NE(spot, nullptr);
    const std::uint64_t reused = run(15, [&](int f) {
        if (f >= 3 && f < 6) other.set_local_position({0.5f - 0.1f * static_cast<float>(f - 2), -0.5f, -0.9f});
        if (f == 6) other.set_local_position({-0.6f, 0.3f, -0.9f});  // far in one step
        if (f == 7) spot->intensity = 1.5f;
        if (f == 9) box.set_local_euler_deg({0, 20, 0});
        if (f == 11) cam->owner().set_local_position({0.45f, 0.3f, -2.2f});
        if (f == 12) other.set_active(false);
    });
    // The first frame, the light's, the camera's are drawn whole; the rest over the kept picture.
    EXPECT_GE(reused, 11u);
    EXPECT_EQ(gpu->stats().scene_pixels_last_frame, 0) << "nothing changed in the last frame";
}

TEST_F(scene_reuse_test, a_photo_or_another_camera_drawn_into_a_target_of_the_same_size_in_between) {
    node& box = set(false);
    camera& snap = add_camera({0.2f, 0.6f, -2.0f});
    snap.set_enabled(false);
    snap.target = std::make_shared<render_texture>();
    snap.target->width = size.x;
    snap.target->height = size.y;
    const std::uint64_t reused = run(9, [&](int f) {
        box.set_local_position({-0.3f + 0.05f * static_cast<float>(f), -0.3f, -0.6f});
        if (f == 2) {
            for (int samples : {1, 4}) {
                gpu->set_msaa_samples(samples);
                take_photo(size);
                whole->set_msaa_samples(samples);
                std::string error;
                EXPECT_TRUE(whole->render_photo(*scene, size, [](const renderer::rows_reader&) { return true; }, error));
            }
            gpu->set_msaa_samples(1);
            whole->set_msaa_samples(1);
        }
        if (f == 7) {
            std::string error;
            EXPECT_TRUE(gpu->render_subject(*scene, snap, box, error)) << error;
            EXPECT_TRUE(whole->render_subject(*scene, snap, box, error)) << error;
        }
    }, [&](int f) { snap.render_once_requested = f == 4 || f == 5; });
    EXPECT_GE(reused, 3u);
}

TEST_F(scene_reuse_test, a_blended_object_and_lines_moving_over_the_kept_picture) {
    node& box = set(false);
    mesh_renderer& glass = add_mesh(make_box({0.3f, 0.3f, 0.05f}), {0.3f, 0.0f, -0.8f}, glm::vec3(0.0f),
                                    glm::vec4(0.2f, 0.6f, 1.0f, 0.5f));
    glass.materials[0].blend = true;
    node* n = scene->create_node("lines");
    line_renderer& lines = n->add_component<line_renderer>();
    lines.width_px = 3.0f;
    lines.color = glm::vec4(1, 0.5f, 0, 0.7f);
    const std::uint64_t reused = run(16, [&](int f) {
        const float t = 0.08f * static_cast<float>(std::min(f, 8));
        glass.owner().set_local_position({0.3f - t, 0.0f, -0.8f});
        lines.points = {{-0.6f + t, -0.4f, -0.5f}, {-0.2f + t, 0.4f, -0.5f}, {0.2f, 0.1f + t, -0.5f}};
        if (f == 6) lines.points.clear();
        // Standing still while the box moves behind them: drawn again only with what is under them.
        if (f >= 9) box.set_local_position({-0.3f + 0.06f * static_cast<float>(f - 8), -0.1f, -0.6f});
        // From before the wall to behind the camera: clipped where the camera stands.
        if (f >= 13) lines.points = {{0.1f * static_cast<float>(f - 13), -0.2f, 0.0f}, {0.5f, 0.0f, -3.0f}};
    });
    EXPECT_GE(reused, 14u);
}

TEST_F(scene_reuse_test, a_skinned_part_is_kept_while_its_vertices_stay_and_drawn_again_when_they_move) {
    std::vector<node*> heads;
    for (int copy = 0; copy < 2; ++copy) {
        set(false);
        node* root = add_skinned_strip();
        ASSERT_NE(root, nullptr);
        root->set_local_scale(glm::vec3(0.3f));
        root->set_local_position({-0.2f, -1.0f, -0.5f});
        heads.push_back(root->find("mannequin/armature/hips/spine/head"));
        ASSERT_NE(heads.back(), nullptr);
        if (copy == 0) twin = std::move(scene);
    }
    std::swap(scene, twin);
    const std::uint64_t reused = run(9, [&](int f) {
        for (node* head : heads)
            if (f >= 2 && f < 5) head->set_local_euler_deg({0, 0, 15.0f * static_cast<float>(f - 1)});
    });
    EXPECT_GE(reused, 7u);
    EXPECT_EQ(gpu->stats().scene_pixels_last_frame, 0) << "the strip stood still";
}

TEST_F(scene_reuse_test, a_caster_moving_inside_a_larger_casters_shadow_draws_no_floor_again) {
    // A map's texel compares otherwise only for depths between what it held and what it holds: a
    // small box breathing between the light and a larger one changes the map only inside the
    // larger one's outline and far in front of the floor, so no pixel of the floor (the boxes are
    // out of view) can change. (Shadow-free tiles off: where they start and end moves with the
    // small box, and drawing there again is another matter.)
    gpu->set_shadow_skipping(false);
    whole->set_shadow_skipping(false);
    {
        scene = std::make_unique<world>(log);
        scene->ambient_color = glm::vec4(0.05f, 0.05f, 0.05f, 1);
        cam = &add_camera({0, 0.4f, -2.0f});
        look_at(cam->owner(), {0, 0, 0.8f});
        add_mesh(make_floor(10, 10), {0, 0, 0});
        light& l = add_light_at(light_type::spot, {0, 3.3f, 0.1f}, {0, 0, 0.1f}, 3.0f, 6.0f);
        l.spot_angle_deg = 100.0f;
        l.shadows = shadow_mode::soft;
        l.shadow_strength = 1.0f;
        add_mesh(make_box({0.8f, 0.8f, 0.8f}), {0, 1.9f, 0.1f});
        node& small = add_mesh(make_box({0.2f, 0.2f, 0.2f}), {0, 2.6f, 0.1f}).owner();
        const std::uint64_t reused = run(6, [&](int f) { small.set_local_position({0.01f * f, 2.6f - 0.01f * f, 0.1f}); });
        EXPECT_GE(reused, 5u);
        EXPECT_EQ(gpu->stats().scene_pixels_last_frame, 0) << "the floor in the large box's shadow was drawn again";
        // What the picture shows: the large box's shadow on a lit floor.
        int dark = 0, lit = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) (pixels[i] < 8 ? dark : lit) += 1;
        EXPECT_GT(dark, size.x * size.y / 20);
        EXPECT_GT(lit, size.x * size.y / 4);
    }
}

}  // namespace
}  // namespace lumetta::testing
