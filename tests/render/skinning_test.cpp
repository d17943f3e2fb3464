// Skinned meshes from a glTF model: joints move their vertices, blend shapes move their targets
// by their weights (100 is the full target, never clamped), and either is recomputed only when it changed.
#include "render_fixture.h"

namespace lumetta::testing {
namespace {

class skinning_test : public render_fixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(render_fixture::SetUp());
        size = {128, 96};
        scene->ambient_color = glm::vec4(1, 1, 1, 1);
        node* root = add_skinned_strip();
        ASSERT_NE(root, nullptr);
        // Square to the camera: the strip then spans x -0.5..0.5 and y 0..3 at z about -2.
        node* mannequin = root->find("mannequin");
        ASSERT_NE(mannequin, nullptr);
        mannequin->set_local_rotation(glm::quat(1, 0, 0, 0));
        head = root->find("mannequin/armature/hips/spine/head");
        ASSERT_NE(head, nullptr);
        std::vector<skinned_mesh*> meshes;
        root->get_all_in_children(meshes);
        ASSERT_EQ(meshes.size(), 1u);
        body = meshes[0];
        body->set_weight(1, 0.0f);  // the file's default smile would bend the strip
        cam = &add_camera({0, 1.5f, -7}, glm::vec3(0.0f), 40.0f);
    }
    // Right-most and left-most drawn pixel of the rows around scene height y_m, in pixels.
    std::pair<int, int> extent_at(float y_m) const {
        const int y = static_cast<int>(cam->world_to_screen_point({0, y_m, -2}, size).y);
        int lo = size.x, hi = -1;
        for (int x = 0; x < size.x; ++x)
            if (luma(x, y) > 40.0f) lo = std::min(lo, x), hi = std::max(hi, x);
        return {lo, hi};
    }
    float pixels_per_metre() const {
        return cam->world_to_screen_point({1, 0, -2}, size).x - cam->world_to_screen_point({0, 0, -2}, size).x;
    }

    camera* cam = nullptr;
    node* head = nullptr;
    skinned_mesh* body = nullptr;
};

TEST_F(skinning_test, blend_shape_weight_moves_its_target_by_weight_over_100_unclamped) {
    ASSERT_EQ(body->blend_shape_name(0), "blink");
    render();
    keep_image("strip_rest");
    const auto [rest_lo, rest_hi] = extent_at(2.95f);
    ASSERT_GE(rest_lo, 0);
    const float ppm = pixels_per_metre();
    // "blink" moves the top row 0.1 m along +x at weight 100.
    struct row {
        float weight;
        float shift_m;
    };
    for (const row& r : {row{100, 0.1f}, row{300, 0.3f}, row{-200, -0.2f}, row{0, 0.0f}}) {
        body->set_weight(0, r.weight);
        render();
        const auto [lo, hi] = extent_at(2.95f);
        EXPECT_NEAR(static_cast<float>(hi - rest_hi), r.shift_m * ppm, 1.5f) << "weight " << r.weight;
        EXPECT_NEAR(static_cast<float>(lo - rest_lo), r.shift_m * ppm, 1.5f) << "weight " << r.weight;
    }
    const auto [bottom_lo, bottom_hi] = extent_at(0.3f);
    body->set_weight(0, 300);
    render();
    EXPECT_EQ(extent_at(0.3f), std::make_pair(bottom_lo, bottom_hi)) << "the bottom row is not in the target";
}

TEST_F(skinning_test, blend_shapes_and_shadows_are_redone_only_when_a_weight_changed) {
    light& spot = add_light_at(light_type::spot, {0, 2, -5}, {0, 1.5f, -2}, 1.0f);
    spot.shadows = shadow_mode::soft;
    body->set_weight(0, 50);
    render();
    const render_stats first = gpu->stats();
    render();
    EXPECT_EQ(gpu->stats().morph_blends, first.morph_blends) << "no change, no blend";
    EXPECT_EQ(gpu->stats().skinning_passes, first.skinning_passes) << "nothing moved, no skinning";
    EXPECT_EQ(gpu->stats().shadow_passes, first.shadow_passes) << "nor a shadow pass";
    body->set_weight(0, 50);  // the same value is no change
    render();
    EXPECT_EQ(gpu->stats().morph_blends, first.morph_blends);
    body->set_weight(0, 60);
    render();
    EXPECT_EQ(gpu->stats().morph_blends, first.morph_blends + 1);
    EXPECT_EQ(gpu->stats().skinning_passes, first.skinning_passes + 1);
    EXPECT_EQ(gpu->stats().shadow_passes, first.shadow_passes + 1) << "the moved vertices cast anew";
}

TEST_F(skinning_test, a_shadow_is_cast_anew_once_the_vertices_moved_half_a_texel_from_where_it_was_drawn) {
    // The spot's 1024 tile spans about 1.7 mm a texel at the strip, 3 m away; the head's row
    // reaches about 1.1 m from the head joint, so 0.01 degrees move it by at most 0.2 mm.
    light& spot = add_light_at(light_type::spot, {0, 2, -5}, {0, 1.5f, -2}, 1.0f);
    spot.shadows = shadow_mode::soft;
    render();
    render();
    const render_stats first = gpu->stats();
    float turn = 0.0f;
    auto turn_head = [&](float by_deg) {
        turn += by_deg;
        head->set_local_euler_deg({0, 0, turn});
        render();
    };
    turn_head(0.01f);
    EXPECT_EQ(gpu->stats().skinning_passes, first.skinning_passes + 1) << "the picture shows every move";
    EXPECT_EQ(gpu->stats().shadow_passes, first.shadow_passes) << "a move far below a texel keeps the map";
    // Moves that each stay below the tolerance add up: the map is measured against where it was drawn.
    for (int i = 0; i < 11; ++i) turn_head(0.01f);
    const std::uint64_t crept = gpu->stats().shadow_passes - first.shadow_passes;
    EXPECT_GE(crept, 1u) << "twelve small moves in one direction are 2 mm";
    EXPECT_LE(crept, 6u);
    const std::uint64_t before_turn = gpu->stats().shadow_passes;
    turn_head(5.0f);
    EXPECT_EQ(gpu->stats().shadow_passes, before_turn + 1) << "a real move casts at once";
    // Back to a rest the map no longer shows: drawn again.
    turn_head(-turn);
    EXPECT_EQ(gpu->stats().shadow_passes, before_turn + 2);
}

TEST_F(skinning_test, when_one_figure_part_is_due_to_cast_anew_every_part_casts_with_it) {
    // A second strip beside the first: its head turns too little to come due on its own.
    node* other = add_skinned_strip();
    ASSERT_NE(other, nullptr);
    other->set_local_position({1.5f, 0, 0});
    node* other_head = other->find("mannequin/armature/hips/spine/head");
    ASSERT_NE(other_head, nullptr);
    light& spot = add_light_at(light_type::spot, {0, 2, -5}, {0, 1.5f, -2}, 1.0f);
    spot.shadows = shadow_mode::soft;
    render();
    render();
    const std::uint64_t settled = gpu->stats().cast_copies;
    other_head->set_local_euler_deg({0, 0, 0.01f});
    render();
    EXPECT_EQ(gpu->stats().cast_copies, settled) << "a move far below a texel keeps every cast";
    head->set_local_euler_deg({0, 0, 5.0f});
    render();
    EXPECT_EQ(gpu->stats().cast_copies, settled + 2) << "the strip that moved and the one that barely did";
    const std::uint64_t passes = gpu->stats().shadow_passes;
    other_head->set_local_euler_deg({0, 0, 0.02f});
    render();
    EXPECT_EQ(gpu->stats().cast_copies, settled + 2) << "measured from the cast taken with the other";
    EXPECT_EQ(gpu->stats().shadow_passes, passes);
}

TEST_F(skinning_test, turning_a_joint_moves_the_vertices_bound_to_it) {
    // Mean x of the drawn pixels above scene height y_m.
    auto centre_above = [&](float y_m) {
        const int y0 = static_cast<int>(cam->world_to_screen_point({0, y_m, -2}, size).y);
        float sum = 0.0f;
        int n = 0;
        for (int y = y0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                if (luma(x, y) > 40.0f) sum += static_cast<float>(x), ++n;
        return n ? sum / static_cast<float>(n) : -1.0f;
    };
    render();
    const float rest_top = centre_above(2.2f);
    const auto rest_low = extent_at(0.3f);
    const std::uint64_t passes = gpu->stats().skinning_passes;
    // The head joint sits at height 2 and moves the top row. Turning it about +z in the
    // left-handed scene swings that row towards -x, the left of a camera looking along +z.
    head->set_local_euler_deg({0, 0, 60});
    render();
    keep_image("strip_head_turned");
    EXPECT_EQ(gpu->stats().skinning_passes, passes + 1);
    EXPECT_LT(centre_above(2.2f), rest_top - 0.3f * pixels_per_metre());
    EXPECT_EQ(extent_at(0.3f), rest_low) << "the hips' row stays";
    render();
    EXPECT_EQ(gpu->stats().skinning_passes, passes + 1) << "a still pose is not skinned again";
}

}  // namespace
}  // namespace lumetta::testing
