// Shadows of every light type and mode, their strength, acne, and when shadow maps are redrawn.
#include "render_fixture.h"

#include "platform/render/shadow_renderer.h"

namespace lumetta::testing {
namespace {

class shadow_test : public render_fixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(render_fixture::SetUp());
        scene->ambient_color = glm::vec4(0, 0, 0, 1);
    }
    // Centre luma with the occluder shown and hidden.
    std::pair<float, float> with_and_without(node& occluder, int x, int y) {
        occluder.set_active(true);
        render();
        const float shadowed = luma(x, y);
        occluder.set_active(false);
        render();
        const float lit = luma(x, y);
        occluder.set_active(true);
        return {shadowed, lit};
    }
    // A wall at z = 0 facing a spot light 3 m before it, a 0.4 m box half way, and a camera off to
    // the side so that the box does not hide its own shadow at the wall's centre.
    node& spot_scene(shadow_mode mode, float strength) {
        camera& cam = add_camera({1.2f, 0, -3});
        look_at(cam.owner(), {0, 0, 0});
        add_mesh(make_quad(10, 10), {0, 0, 0});
        light& spot = add_light_at(light_type::spot, {0, 0, -3}, {0, 0, 0}, 2.0f);
        spot.spot_angle_deg = 70.0f;
        spot.inner_spot_angle_deg = 60.0f;
        spot.shadows = mode;
        spot.shadow_strength = strength;
        return add_mesh(make_box({0.4f, 0.4f, 0.4f}), {0, 0, -1.5f}).owner();
    }
};

TEST_F(shadow_test, an_occluder_casts_a_shadow_in_hard_and_soft_mode_and_strength_mixes_towards_lit) {
    struct row {
        shadow_mode mode;
        float strength;
        float max_ratio, min_ratio;  // shadowed / lit luma at the shadow's centre
    };
    for (const row& r : {row{shadow_mode::hard, 1.0f, 0.05f, 0.0f}, row{shadow_mode::soft, 1.0f, 0.05f, 0.0f},
                         row{shadow_mode::soft, 0.5f, 0.85f, 0.5f}, row{shadow_mode::soft, 0.0f, 1.01f, 0.99f},
                         row{shadow_mode::none, 1.0f, 1.01f, 0.99f}}) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(r.mode) << " strength " << r.strength);
        scene = std::make_unique<world>(log);
        scene->ambient_color = glm::vec4(0, 0, 0, 1);
        node& box = spot_scene(r.mode, r.strength);
        // Where the wall's centre lands on screen.
        const glm::vec3 p = scene->root().child(0)->get<camera>()->world_to_screen_point({0, 0, 0}, size);
        auto [shadowed, lit] = with_and_without(box, static_cast<int>(p.x), static_cast<int>(p.y));
        ASSERT_GT(lit, 50.0f);
        EXPECT_LE(shadowed / lit, r.max_ratio);
        EXPECT_GE(shadowed / lit, r.min_ratio);
    }
}

TEST_F(shadow_test, soft_shadows_have_a_wider_penumbra_than_hard_ones) {
    size = {128, 96};
    auto penumbra = [&](shadow_mode mode) {
        scene = std::make_unique<world>(log);
        spot_scene(mode, 1.0f);
        render();
        keep_image(mode == shadow_mode::soft ? "shadow_soft" : "shadow_hard");
        // Pixels along the row through the shadow that are neither fully dark nor fully lit.
        const glm::vec3 c = scene->root().child(0)->get<camera>()->world_to_screen_point({0, 0, 0}, size);
        const int y = static_cast<int>(c.y);
        float lo = 1e9f, hi = 0.0f;
        for (int x = 0; x < size.x; ++x) lo = std::min(lo, luma(x, y)), hi = std::max(hi, luma(x, y));
        int partial = 0;
        for (int x = static_cast<int>(c.x) - 40; x < static_cast<int>(c.x) + 40; ++x) {
            const float t = (luma(x, y) - lo) / std::max(hi - lo, 1.0f);
            if (t > 0.1f && t < 0.7f) ++partial;
        }
        return partial;
    };
    const int hard = penumbra(shadow_mode::hard), soft = penumbra(shadow_mode::soft);
    EXPECT_GE(hard, 1);
    EXPECT_GT(soft, hard);
}

TEST_F(shadow_test, point_light_shadows_fall_on_all_six_cube_faces) {
    const glm::vec3 directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& d : directions) {
        SCOPED_TRACE(::testing::Message() << "towards " << d.x << "," << d.y << "," << d.z);
        scene = std::make_unique<world>(log);
        scene->ambient_color = glm::vec4(0, 0, 0, 1);
        // Receiver 2 m from the light across direction d, occluder half way; the camera stands off
        // to one side of the light so that it sees the shadow past the occluder.
        const glm::vec3 side = std::abs(d.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        camera& cam = add_camera(side * 0.9f - d * 0.3f);
        look_at(cam.owner(), d * 2.0f);
        mesh_renderer& receiver = add_mesh(make_quad(6, 6), d * 2.0f);
        look_at(receiver.owner(), d * 3.0f);  // its front (-z) towards the light
        light& point = add_light(light_type::point, {0, 0, 0}, {0, 0, 0}, 3.0f, 6.0f);
        point.shadows = shadow_mode::soft;
        node& box = add_mesh(make_box({0.3f, 0.3f, 0.3f}), d).owner();
        const glm::vec3 p = cam.world_to_screen_point(d * 2.0f, size);
        auto [shadowed, lit] = with_and_without(box, static_cast<int>(p.x), static_cast<int>(p.y));
        ASSERT_GT(lit, 30.0f);
        EXPECT_LT(shadowed, 0.1f * lit);
    }
}

TEST_F(shadow_test, lights_read_from_flat_inputs_or_from_the_block_give_the_same_pixels) {
    // Every light type and shadow mode with its shadow in view; each count of rows splits the
    // lights' values between flat inputs and the block at another place (a light, a matrix).
    size = {96, 64};
    gpu->set_scene_reuse(false);
    camera& cam = add_camera({0.6f, 3, -4});
    look_at(cam.owner(), {0, 0, 0});
    add_mesh(make_floor(12, 12), {0, 0, 0});
    add_mesh(make_box({0.5f, 1.5f, 0.5f}), {0, 0.75f, 0});
    const struct {
        light_type type;
        shadow_mode mode;
        glm::vec3 at;
    } lights[] = {{light_type::spot, shadow_mode::soft, {-1, 3, -1}}, {light_type::directional, shadow_mode::none, {0, 5, 2}},
                  {light_type::point, shadow_mode::soft, {1.2f, 1.5f, -0.5f}}, {light_type::directional, shadow_mode::hard, {2, 4, 1}},
                  {light_type::point, shadow_mode::hard, {-1.5f, 1, 1}}};
    for (const auto& l : lights) {
        light& added = add_light_at(l.type, l.at, {0, 0, 0}, 0.2f);
        added.shadows = l.mode;
        added.spot_angle_deg = 80.0f;
    }
    render();
    keep_image("lights_from_flat_inputs");
    const std::vector<std::uint8_t> all = pixels;
    ASSERT_GT(mean_luma(0, 0, size.x, size.y), 20.0f);
    for (int rows : {0, 3, 9, 13}) {
        SCOPED_TRACE(::testing::Message() << rows << " rows");
        gpu->limit_light_varyings(rows);
        render();
        EXPECT_TRUE(pixels == all);
    }
    gpu->limit_light_varyings(1000);
}

TEST_F(shadow_test, directional_light_casts_a_shadow_from_its_fitted_map) {
    camera& cam = add_camera({0, 3, -4});
    look_at(cam.owner(), {0, 0, 0});
    add_mesh(make_floor(12, 12), {0, 0, 0});
    light& sun = add_light_at(light_type::directional, {0, 5, 2}, {0, 0, 0}, 1.0f);
    sun.shadows = shadow_mode::soft;
    node& post = add_mesh(make_box({0.5f, 2.0f, 0.5f}), {0, 1, 0}).owner();
    // The shadow runs from the box's foot away from the light, towards the camera, to z = -1.05.
    const glm::vec3 p = cam.world_to_screen_point({0, 0, -0.6f}, size);
    render();
    keep_image("directional");
    auto [shadowed, lit] = with_and_without(post, static_cast<int>(p.x), static_cast<int>(p.y));
    ASSERT_GT(lit, 50.0f);
    EXPECT_LT(shadowed, 0.1f * lit);
    // A floor point far to the side, which no caster shades, stays as lit as without the box.
    const glm::vec3 q = cam.world_to_screen_point({2.5f, 0, 0}, size);
    auto [side, side_lit] = with_and_without(post, static_cast<int>(q.x), static_cast<int>(q.y));
    EXPECT_NEAR(side, side_lit, 2.0f);
}

TEST_F(shadow_test, lit_surfaces_show_no_acne_at_any_incidence) {
    // A shadowed light on an open wall must look like the same light without shadows.
    for (float incidence_deg : {0.0f, 45.0f, 75.0f}) {
        for (light_type type : {light_type::spot, light_type::point, light_type::directional}) {
            SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(type) << " at " << incidence_deg);
            scene = std::make_unique<world>(log);
            scene->ambient_color = glm::vec4(0, 0, 0, 1);
            add_camera({0, 0, -3});
            add_mesh(make_quad(10, 10), {0, 0, 0});
            const float a = glm::radians(incidence_deg);
            light& l = add_light_at(type, glm::vec3(std::sin(a), 0, -std::cos(a)) * 2.5f, {0, 0, 0}, 2.0f, 8.0f);
            l.spot_angle_deg = 120.0f;
            l.inner_spot_angle_deg = 100.0f;
            for (shadow_mode mode : {shadow_mode::hard, shadow_mode::soft}) {
                l.shadows = shadow_mode::none;
                render();
                const std::vector<std::uint8_t> plain = pixels;
                l.shadows = mode;
                render();
                int worst = 0;
                for (std::size_t i = 0; i < pixels.size(); ++i)
                    worst = std::max(worst, std::abs(static_cast<int>(pixels[i]) - static_cast<int>(plain[i])));
                EXPECT_LE(worst, 2) << "mode " << static_cast<int>(mode);
            }
        }
    }
}

TEST_F(shadow_test, shadow_maps_are_drawn_again_only_when_their_light_or_a_caster_in_reach_moves) {
    node& box = spot_scene(shadow_mode::soft, 1.0f);
    light& spot = *scene->root().child(2)->get<light>();
    light& sun = add_light_at(light_type::directional, {0, 5, -3}, {0, 0, 0}, 0.2f);
    sun.shadows = shadow_mode::hard;
    node& far_box = add_mesh(make_box({0.2f, 0.2f, 0.2f}), {40, 0, 0}).owner();

    render();
    const std::uint64_t first = gpu->shadow_passes_drawn();
    EXPECT_EQ(first, 2u);  // the spot's tile and the sun's
    render();
    EXPECT_EQ(gpu->shadow_passes_drawn(), first) << "a still scene draws no shadow pass";

    // Neither the camera, a light's colour or intensity, nor a shadow's strength moves a map.
    scene->root().child(0)->set_local_position({1.0f, 0.2f, -3.0f});
    spot.intensity = 3.0f;
    spot.color = glm::vec4(1, 0.5f, 0.5f, 1);
    spot.shadow_strength = 0.5f;
    render();
    EXPECT_EQ(gpu->shadow_passes_drawn(), first);

    // A caster out of the spot's reach moves: only the sun, whose map covers every caster, redraws.
    far_box.set_local_position({41, 0, 0});
    render();
    EXPECT_EQ(gpu->shadow_passes_drawn(), first + 1);

    // The near box moves: both maps.
    box.set_local_position({0.1f, 0, -1.5f});
    render();
    EXPECT_EQ(gpu->shadow_passes_drawn(), first + 3);

    // The spot turns: its map only.
    look_at(spot.owner(), {0.2f, 0, 0});
    render();
    EXPECT_EQ(gpu->shadow_passes_drawn(), first + 4);

    // A caster hidden counts as moved out of the way.
    box.set_active(false);
    render();
    EXPECT_EQ(gpu->shadow_passes_drawn(), first + 6);
    render();
    EXPECT_EQ(gpu->shadow_passes_drawn(), first + 6);
}

TEST_F(shadow_test, a_moved_caster_redraws_only_the_texels_it_can_cover_and_shadows_match_a_full_redraw) {
    for (const light_type type : {light_type::spot, light_type::point}) {
        SCOPED_TRACE(static_cast<int>(type));
        gpu.reset();
        scene = std::make_unique<world>(log);
        std::string error;
        gpu = renderer::create(log, error);
        ASSERT_TRUE(gpu) << error;
        scene->ambient_color = glm::vec4(0, 0, 0, 1);
        node& box = spot_scene(shadow_mode::soft, 1.0f);
        light& l = *scene->root().child(2)->get<light>();
        l.type = type;
        // A caster that stays, its shadow beside the moving one's, so that part of it lies in
        // the redrawn texels and must be drawn there again.
        add_mesh(make_box({0.3f, 0.3f, 0.3f}), {0.25f, 0.1f, -1.3f});
        render();
        const std::vector<std::uint8_t> before = pixels;
        const std::uint64_t texels = gpu->stats().shadow_texels;

        box.set_local_position({-0.12f, 0.05f, -1.5f});
        render();
        const std::uint64_t part = gpu->stats().shadow_texels - texels;
        EXPECT_GT(part, 0u);
        EXPECT_LT(part, 512u * 512u / 2u) << "a small caster's move redraws a small part of the map";
        EXPECT_NE(pixels, before) << "the move shows";
        const std::vector<std::uint8_t> in_part = pixels;

        // Shadows off and on again: the map is drawn whole.
        l.shadows = shadow_mode::none;
        render();
        l.shadows = shadow_mode::soft;
        const std::uint64_t drawn = gpu->stats().shadow_texels;
        render();
        EXPECT_GE(gpu->stats().shadow_texels - drawn, 512u * 512u);
        EXPECT_EQ(pixels, in_part) << "the map redrawn in part is the map drawn whole";
    }
}

TEST_F(shadow_test, a_figure_redrawn_in_its_maps_in_runs_of_triangles_casts_the_shadows_of_maps_drawn_whole) {
    // The figure's parts hold thousands of triangles: a view redrawn in part draws only the runs
    // of them whose boxes reach the part. A run left out that covers a texel there would show.
    load_result loaded = load_gltf_file(std::filesystem::path(LUMETTA_SOURCE_DIR) / "assets/models/mannequin_wood.glb");
    ASSERT_TRUE(loaded.asset) << loaded.error;
    camera& cam = add_camera({0.4f, 1.0f, -2.6f});
    look_at(cam.owner(), {0, 0.6f, 0});
    add_mesh(make_floor(8, 8), {0, 0, 0});
    for (const light_type type : {light_type::spot, light_type::point}) {
        light& l = add_light_at(type, type == light_type::spot ? glm::vec3(-1.2f, 2.6f, -1.4f) : glm::vec3(1.4f, 1.6f, -0.6f),
                                {0, 0.4f, 0}, 2.0f, 8.0f);
        l.spot_angle_deg = 80.0f;
        l.shadows = shadow_mode::soft;
        l.shadow_strength = 1.0f;
    }
    node* root = instantiate_model(*scene, *loaded.asset, nullptr, log);
    ASSERT_NE(root, nullptr);
    node* arm = nullptr;
    std::vector<node*> open{root};
    while (!open.empty()) {
        node* n = open.back();
        open.pop_back();
        if (n->name() == "upper_arm_L") arm = n;
        // Untextured: a second renderer draws the figure too (the first upload lets a picture go).
        if (auto* sm = n->get<skinned_mesh>())
            for (material& m : sm->materials) m.base_color_texture = nullptr;
        for (const auto& c : n->children()) open.push_back(c.get());
    }
    ASSERT_NE(arm, nullptr);
    std::uint64_t casts = 0;
    for (int f = 0; f < 4; ++f) {
        // Far enough each frame that every part casts anew: the maps then hold this pose.
        arm->set_local_euler_deg({0, 0, 8.0f * static_cast<float>(f)});
        const std::uint64_t before = gpu->stats().cast_copies;
        render();
        casts += gpu->stats().cast_copies - before;
    }
    EXPECT_GT(casts, 0u);
    std::string error;
    std::unique_ptr<renderer> fresh = renderer::create(log, error);  // draws every map whole
    ASSERT_TRUE(fresh) << error;
    fresh->render(*scene, size);
    EXPECT_EQ(fresh->read_screen_rgba(), pixels) << "the maps redrawn in part are the maps drawn whole";
}

// A sun over a floor and three boxes side by side; the map is fitted across the outer two.
class directional_fit_test : public shadow_test {
protected:
    struct stage_nodes {
        node* left = nullptr;
        node* middle = nullptr;
        node* right = nullptr;
        light* sun = nullptr;
    };
    stage_nodes stage() {
        camera& cam = add_camera({0, 3, -4});
        look_at(cam.owner(), {0, 0, 0});
        add_mesh(make_floor(12, 12), {0, 0, 0});
        stage_nodes out;
        out.sun = &add_light_at(light_type::directional, {0, 5, 2}, {0, 0, 0}, 1.0f);
        out.sun->shadows = shadow_mode::soft;
        out.left = &add_mesh(make_box({0.3f, 1.5f, 0.3f}), {-0.8f, 0.75f, 0}).owner();
        out.middle = &add_mesh(make_box({0.3f, 0.6f, 0.3f}), {0, 0.3f, 0}).owner();
        out.right = &add_mesh(make_box({0.3f, 1.5f, 0.3f}), {0.8f, 0.75f, 0}).owner();
        return out;
    }
    // The frame a new renderer draws of the scene as it stands: every map fitted afresh, drawn whole.
    std::vector<std::uint8_t> fresh_frame() {
        gpu.reset();
        std::string error;
        gpu = renderer::create(log, error);
        EXPECT_TRUE(gpu) << error;
        if (!gpu) return {};
        render();
        return pixels;
    }
};

TEST_F(directional_fit_test, a_breathing_caster_keeps_the_fit_and_redraws_only_its_part_as_a_full_redraw_would) {
    const stage_nodes n = stage();
    render();
    const render_stats first = gpu->stats();
    // An outer box grows by a millimetre: the casters' bounds move, the map stays.
    n.left->set_local_scale({1.002f, 1.001f, 1.002f});
    render();
    render_stats now = gpu->stats();
    EXPECT_EQ(now.shadow_fits, first.shadow_fits) << "the map keeps its fit, hence its matrix";
    EXPECT_EQ(now.shadow_passes, first.shadow_passes + 1);
    EXPECT_LT(now.shadow_texels - first.shadow_texels, 1024u * 1024u / 2u) << "only the box's part is drawn";

    // Then the middle one, inside the outer two, and the outer ones back to where the map was
    // fitted, at opposite ends of it: a part each, not the span between them.
    n.middle->set_local_scale({1.003f, 1.002f, 1.003f});
    render();
    const render_stats later = gpu->stats();
    EXPECT_EQ(later.shadow_fits, first.shadow_fits);
    EXPECT_GT(later.shadow_texels, now.shadow_texels);
    EXPECT_LT(later.shadow_texels - now.shadow_texels, 1024u * 1024u / 4u);
    n.left->set_local_scale({1, 1, 1});
    n.right->set_local_scale({1.002f, 1.001f, 1.002f});
    render();
    const render_stats apart = gpu->stats();
    EXPECT_EQ(apart.shadow_fits, first.shadow_fits);
    EXPECT_LT(apart.shadow_texels - later.shadow_texels, 1024u * 1024u / 3u);
    n.right->set_local_scale({1, 1, 1});
    render();
    const std::vector<std::uint8_t> in_part = pixels;
    EXPECT_EQ(in_part, fresh_frame()) << "the parts redrawn are what a full redraw at the same fit gives";
}

TEST_F(directional_fit_test, the_map_is_fitted_again_when_a_caster_leaves_it_the_light_turns_or_the_casters_shrink_far) {
    struct row {
        const char* what;
        void (*change)(stage_nodes&);
        bool refits;
    };
    const row rows[] = {
        {"a caster walks off", [](stage_nodes& n) { n.left->set_local_position({-1.6f, 0.75f, 0.3f}); }, true},
        {"a caster steps a centimetre", [](stage_nodes& n) { n.left->set_local_position({-0.81f, 0.75f, 0}); }, false},
        {"the light turns", [](stage_nodes& n) { look_at(n.sun->owner(), {0.3f, 0, 0}); }, true},
        {"the casters shrink far",
         [](stage_nodes& n) {
             n.left->set_local_position({-0.4f, 0.75f, 0});
             n.left->set_local_scale({1, 0.5f, 1});
         },
         true},
        {"the casters shrink a little", [](stage_nodes& n) { n.left->set_local_scale({1, 0.95f, 1}); }, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        scene = std::make_unique<world>(log);
        scene->ambient_color = glm::vec4(0, 0, 0, 1);
        stage_nodes n = stage();
        render();
        const std::uint64_t fits = gpu->stats().shadow_fits;
        r.change(n);
        render();
        EXPECT_EQ(gpu->stats().shadow_fits, fits + (r.refits ? 1u : 0u));
        if (r.refits) {
            const std::vector<std::uint8_t> refitted = pixels;
            EXPECT_EQ(refitted, fresh_frame()) << "the shadow is the one a new fit gives";
        }
    }
}

TEST_F(directional_fit_test, a_refit_after_a_drag_moves_the_map_by_whole_texels) {
    // The shadow renderer alone, with a caster that draws nothing: only its fit is looked at.
    shadow_renderer shadows;
    ASSERT_TRUE(shadows.init(log));
    light& sun = add_light_at(light_type::directional, {1, 5, 2}, {0, 0, 0});
    sun.shadows = shadow_mode::soft;
    shadow_light l;
    l.source = &sun;
    l.key = 1;
    l.world = sun.owner().world_matrix();
    l.position = sun.owner().world_position();
    l.direction = glm::normalize(-l.position);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    shadow_caster figure;
    figure.key = 2;
    figure.vao = vao;
    scene_block block{};
    std::vector<light_shadow_slot> slots;
    auto fit_with_figure_at = [&](float x, float height) {
        figure.bounds = aabb{};
        figure.bounds.add(glm::vec3(x - 0.25f, 0.0f, -0.2f));
        figure.bounds.add(glm::vec3(x + 0.25f, height, 0.2f));
        ++figure.version;
        shadows.update({l}, {figure}, block, slots);
        return block.shadow_matrices[slots[0].first_view];
    };
    const glm::mat4 before = fit_with_figure_at(0.0f, 1.8f);
    const std::uint64_t fits = shadows.directional_fits();
    // Well past the room it was fitted with, and a breath taller.
    const glm::mat4 after = fit_with_figure_at(0.3137f, 1.803f);
    EXPECT_EQ(shadows.directional_fits(), fits + 1);
    const glm::vec2 atlas(shadows.atlas_size());
    // Across (the atlas's x and y; depth may stretch), the same texel size and axes...
    for (int c = 0; c < 3; ++c) EXPECT_EQ(glm::vec2(before[c]), glm::vec2(after[c])) << "column " << c;
    // ... and a shift of whole texels.
    const glm::vec2 shift = glm::vec2(after[3] - before[3]) * atlas;
    EXPECT_GT(glm::length(shift), 10.0f);
    EXPECT_NEAR(shift.x, std::round(shift.x), 0.01f);
    EXPECT_NEAR(shift.y, std::round(shift.y), 0.01f);
    glDeleteVertexArrays(1, &vao);
    shadows.release();
}

TEST_F(shadow_test, the_shadow_atlas_is_made_with_the_first_light_that_casts) {
    spot_scene(shadow_mode::none, 1.0f);
    light& spot = *scene->root().child(2)->get<light>();
    render();
    EXPECT_EQ(gpu->stats().shadow_atlas_texels, 0u) << "no light casts";
    const float lit = luma(size.x / 2, size.y / 2);
    spot.shadows = shadow_mode::hard;
    render();
    EXPECT_GT(gpu->stats().shadow_atlas_texels, 0u);
    EXPECT_LT(luma(size.x / 2, size.y / 2), 0.5f * lit) << "the box's shadow shows from the first frame";
}

TEST_F(shadow_test, a_point_light_redraws_only_the_cube_faces_that_see_the_change) {
    add_camera({0, 0, -5});
    light& point = add_light(light_type::point, {0, 0, 0}, {0, 0, 0}, 1.0f, 8.0f);
    point.shadows = shadow_mode::soft;
    node& right = add_mesh(make_box({0.2f, 0.2f, 0.2f}), {2, 0, 0}).owner();
    add_mesh(make_box({0.2f, 0.2f, 0.2f}), {0, 0, 2});
    render();
    const std::uint64_t first = gpu->shadow_passes_drawn();
    EXPECT_EQ(first, 6u);
    right.set_local_position({2, 0.1f, 0});  // well inside the +x face
    render();
    EXPECT_EQ(gpu->shadow_passes_drawn(), first + 1);
    point.owner().set_local_position({0, 0.05f, 0});  // the light itself moves: every face
    render();
    EXPECT_EQ(gpu->shadow_passes_drawn(), first + 7);
}

}  // namespace
}  // namespace lumetta::testing
