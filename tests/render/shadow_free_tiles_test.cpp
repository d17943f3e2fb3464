// A large flat receiver is drawn in screen rectangles that skip the shadows which cannot reach
// them: the picture must be the one drawn with every look-up, at the shadow's edges, in its
// penumbra and where the caster touches the receiver.
#include "render_fixture.h"

namespace lumetta::testing {
namespace {

class shadow_free_tiles_test : public render_fixture {
protected:
    void SetUp() override {
        render_fixture::SetUp();
        size = {256, 192};  // tiles of 64 pixels: 4 x 3
    }
    // Renders with shadows skipped where they cannot reach and with every look-up; answers how
    // many bytes differ, after checking that some were skipped and that the caster shades.
    int differing_bytes(node& caster, bool skips = true) {
        caster.set_active(false);
        render();
        const std::vector<std::uint8_t> unshaded = pixels;
        caster.set_active(true);
        render();
        EXPECT_EQ(gpu->stats().shadow_free_rects_last_frame > 0, skips);
        const std::vector<std::uint8_t> flat = pixels;
        int darkened = 0;
        for (std::size_t i = 0; i < flat.size(); i += 4) darkened += flat[i + 1] + 12 < unshaded[i + 1];
        EXPECT_GT(darkened, 50) << "the caster should shade the receiver";
        gpu->set_shadow_skipping(false);
        render();
        gpu->set_shadow_skipping(true);
        int differ = 0;
        for (std::size_t i = 0; i < flat.size(); ++i) differ += flat[i] != pixels[i];
        return differ;
    }
    // A wall at z = 0 standing on a floor, lit by a wide spot 3 m before it (wide, so that its
    // texels and its soft edge span pixels), and a 0.4 m box placed so that the outer edge of its
    // shadow lands `px_from_border` pixels right of the border between two columns of tiles: the
    // tile on the lit side must still read the penumbra spilling into it. Answers the box.
    node& wall_scene(shadow_mode mode, float px_from_border, float y, float z) {
        scene = std::make_unique<world>(log);
        scene->ambient_color = glm::vec4(0.05f, 0.05f, 0.05f, 1);
        camera& cam = add_camera({1.0f, 0.1f, -1.8f});
        look_at(cam.owner(), {0.3f, 0, 0});
        add_mesh(make_quad(10, 10), {0, 0, 0});
        add_mesh(make_floor(10, 10), {0, -1.0f, -3.0f});
        light& spot = add_light_at(light_type::spot, {0, 0, -3}, {0, 0, 0}, 2.0f);
        spot.spot_angle_deg = 120.0f;
        spot.inner_spot_angle_deg = 110.0f;
        spot.shadows = mode;
        spot.shadow_strength = 1.0f;
        // The shadow of the box's front right edge on the wall, and where it shows on screen.
        const auto edge_px = [&](float centre_x) {
            const float edge_x = (centre_x + 0.2f) * 3.0f / (z - 0.2f + 3.0f);
            return cam.world_to_screen_point({edge_x, y, 0}, size).x;
        };
        const float target = 128.0f + px_from_border;
        float lo = -1.5f, hi = 1.5f;
        for (int i = 0; i < 40; ++i) (edge_px(0.5f * (lo + hi)) < target ? lo : hi) = 0.5f * (lo + hi);
        EXPECT_NEAR(edge_px(lo), target, 0.1f);
        return add_mesh(make_box({0.4f, 0.4f, 0.4f}), {lo, y, z}).owner();
    }
};

TEST_F(shadow_free_tiles_test, a_wall_keeps_a_spot_shadow_whose_edge_and_penumbra_cross_a_tile_border) {
    struct row {
        shadow_mode mode;
        float px_from_border;
        float y, z;
    };
    for (const row& r : {row{shadow_mode::soft, 0.0f, 0.0f, -0.6f}, row{shadow_mode::soft, 1.5f, 0.0f, -0.6f},
                         row{shadow_mode::soft, -1.5f, 0.1f, -0.6f}, row{shadow_mode::soft, 3.0f, -0.2f, -1.2f},
                         row{shadow_mode::soft, -3.0f, 0.0f, -1.2f}, row{shadow_mode::soft, 5.0f, 0.0f, -0.3f},
                         row{shadow_mode::hard, 0.5f, 0.0f, -0.6f}, row{shadow_mode::hard, -0.5f, 0.0f, -0.6f}}) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(r.mode) << ", " << r.px_from_border
                                          << " px from the border, box at y " << r.y << " z " << r.z);
        node& box = wall_scene(r.mode, r.px_from_border, r.y, r.z);
        EXPECT_EQ(differing_bytes(box), 0);
    }
}

TEST_F(shadow_free_tiles_test, a_photo_drawn_in_multisampled_bands_is_the_one_with_every_look_up) {
    render();  // the screen's own frame first, as in the studio
    wall_scene(shadow_mode::soft, 0.0f, 0.45f, -0.6f);
    render();
    gpu->set_msaa_samples(4);
    const glm::ivec2 at{720, 400};  // two bands, one of 640 columns and one of 80
    auto photo = [&] { return take_photo(at); };
    const std::vector<std::uint8_t> skipping = photo();
    EXPECT_GT(gpu->stats().shadow_free_rects_last_frame, 0);
    gpu->set_shadow_skipping(false);
    EXPECT_TRUE(photo() == skipping) << "the photo changed where shadows were skipped";
}

// The soft shadow's grain is a pattern of the picture's pixels: a band of a photo draws its pixels
// with the grain the whole picture has there, not the grain of the picture's first band.
TEST_F(shadow_free_tiles_test, a_photo_drawn_in_bands_has_the_penumbra_grain_of_the_whole_picture) {
    scene = std::make_unique<world>(log);
    scene->ambient_color = glm::vec4(0.05f, 0.05f, 0.05f, 1);
    camera& cam = add_camera({0, 0, -2});
    look_at(cam.owner(), {0, 0, 0});
    add_mesh(make_quad(10, 10), {0, 0, 0});  // a wall filling the view: no edge but the box's
    light& spot = add_light_at(light_type::spot, {0, 0, -3}, {0, 0, 0}, 2.0f);
    spot.spot_angle_deg = 120.0f;
    spot.inner_spot_angle_deg = 110.0f;
    spot.shadows = shadow_mode::soft;
    spot.shadow_strength = 1.0f;
    add_mesh(make_box({0.4f, 0.4f, 0.4f}), {0.6f, 0.3f, -0.6f});  // its shadow in the second band
    const glm::ivec2 at{1280, 400};  // two bands of 640 columns
    size = at;
    render();
    const std::vector<std::uint8_t> whole = pixels;
    gpu->set_msaa_samples(4);
    const std::vector<std::uint8_t> photo = take_photo(at);
    gpu->set_msaa_samples(1);
    ASSERT_EQ(photo.size(), whole.size());
    // Pixels; the box's outline is about 600, the second band's penumbra with the first band's grain
    // over 2000.
    int apart = 0;
    for (std::size_t i = 0; i < whole.size(); i += 4)
        apart += std::abs(photo[i] - whole[i]) > 2 || std::abs(photo[i + 1] - whole[i + 1]) > 2 ||
                 std::abs(photo[i + 2] - whole[i + 2]) > 2;
    EXPECT_LT(apart, 1000) << "beyond the box's outline, which the samples smooth, the photo is the plain picture";
}

TEST_F(shadow_free_tiles_test, a_floor_under_the_sun_keeps_the_shadow_of_a_caster_standing_on_it) {
    for (const glm::vec3 at : {glm::vec3(0, 0.2f, 0), glm::vec3(0.83f, 0.2f, -0.4f), glm::vec3(-1.1f, 0.5f, 0.6f)}) {
        SCOPED_TRACE(::testing::Message() << "box at " << at.x << " " << at.y << " " << at.z);
        scene = std::make_unique<world>(log);
        scene->ambient_color = glm::vec4(0.05f, 0.05f, 0.05f, 1);
        camera& cam = add_camera({0, 3, -4});
        look_at(cam.owner(), {0, 0, 0});
        add_mesh(make_floor(10, 10, 4), {0, 0, 0});
        light& sun = add_light_at(light_type::directional, {2, 4, 1}, {0, 0, 0}, 1.5f);
        sun.shadows = shadow_mode::soft;
        sun.shadow_strength = 1.0f;
        // A second shadowed light from the other side: each light's rectangles are its own.
        light& spot = add_light_at(light_type::spot, {-2, 3, -1}, {0, 0, 0}, 2.0f);
        spot.spot_angle_deg = 80.0f;
        spot.shadows = shadow_mode::soft;
        node& box = add_mesh(make_box({0.4f, 0.4f, 0.4f}), at).owner();
        EXPECT_EQ(differing_bytes(box), 0);
    }
}

TEST_F(shadow_free_tiles_test, a_shadowed_point_light_in_the_set_keeps_every_look_up) {
    // Its cube's faces are not followed, so nothing may be drawn without shadows.
    node& box = wall_scene(shadow_mode::soft, 0.0f, 0.0f, -0.6f);
    light& bulb = add_light_at(light_type::point, {0.4f, 0.3f, -2.0f}, {0, 0, 0}, 1.5f);
    bulb.shadows = shadow_mode::soft;
    EXPECT_EQ(differing_bytes(box, false), 0);
}

}  // namespace
}  // namespace lumetta::testing
