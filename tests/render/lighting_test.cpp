// Light types, falloff, colour, ambient and the number of lights, seen as pixels of a lit wall.
#include "render_fixture.h"

#include "platform/render/light_block.h"
#include "platform/render/scene_space.h"

namespace lumetta::testing {
namespace {

class lighting_test : public render_fixture {
protected:
    // A camera 3 m in front of a 10 x 10 m wall that faces it, no ambient light.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(render_fixture::SetUp());
        add_camera({0, 0, -3});
        wall = &add_mesh(make_quad(10, 10), {0, 0, 0}, glm::vec3(0.0f), glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));
        scene->ambient_color = glm::vec4(0, 0, 0, 1);
    }
    mesh_renderer* wall = nullptr;
};

TEST_F(lighting_test, front_face_of_a_quad_is_lit_and_its_back_is_culled) {
    add_light_at(light_type::directional, {0, 0, -5}, {0, 0, 0});
    render();
    keep_image("front_face");
    EXPECT_GT(luma(32, 24), 100.0f);

    // Turned around, the single-sided wall shows its back, which is not drawn...
    wall->owner().set_local_euler_deg({0, 180, 0});
    render();
    EXPECT_LT(luma(32, 24), 2.0f);
    // ...unless the material is double-sided, and then that side is lit by a light on its side.
    wall->materials[0].double_sided = true;
    render();
    EXPECT_GT(luma(32, 24), 100.0f);
}

TEST_F(lighting_test, spot_light_lights_inside_its_cone_only) {
    light& spot = add_light_at(light_type::spot, {0, 0, -3}, {0, 0, 0}, 2.0f);
    spot.spot_angle_deg = 30.0f;  // 0.8 m radius on the wall, about 11 pixels
    spot.inner_spot_angle_deg = 20.0f;
    render();
    keep_image("spot_cone");
    EXPECT_GT(luma(32, 24), 100.0f);
    for (auto [x, y] : {std::pair{4, 24}, {60, 24}, {32, 3}, {32, 45}, {10, 10}}) EXPECT_LT(luma(x, y), 2.0f) << x << "," << y;
    // The edge fades: between the inner and the outer cone the light is partial.
    const float inside = luma(32, 24), edge = luma(32 + 10, 24);
    EXPECT_GT(edge, 1.0f);
    EXPECT_LT(edge, inside);

    spot.spot_angle_deg = 90.0f;  // widening the cone reaches the once dark pixels
    spot.inner_spot_angle_deg = 80.0f;
    render();
    EXPECT_GT(luma(60, 24), 20.0f);
}

TEST_F(lighting_test, point_light_fades_smoothly_to_nothing_at_its_range) {
    // 1 m from the wall with a 2 m range: the lit disc on the wall has a radius of sqrt(3) m.
    light& point = add_light_at(light_type::point, {0, 0, -1}, {0, 0, 0}, 3.0f, 2.0f);
    render();
    keep_image("point_range");
    const float metres_per_pixel = 3.0f * std::tan(glm::radians(30.0f)) / 24.0f;
    const int edge_px = static_cast<int>(std::sqrt(3.0f) / metres_per_pixel);
    float previous = 1e9f;
    for (int dx = 0; dx < edge_px; dx += 3) {
        const float v = luma(32 + dx, 24);
        EXPECT_LE(v, previous + 0.5f) << "brightness must fall with distance, at " << dx;
        previous = v;
    }
    EXPECT_GT(luma(32 + edge_px - 6, 24), 0.5f);
    EXPECT_LT(luma(32 + edge_px + 2, 24), 0.5f);
    EXPECT_LT(luma(2, 2), 0.5f);

    point.range_m = 6.0f;
    render();
    EXPECT_GT(luma(32 + edge_px + 2, 24), 5.0f);
}

TEST_F(lighting_test, colour_times_intensity_and_the_ambient_colour) {
    light& red = add_light_at(light_type::directional, {0, 0, -5}, {0, 0, 0}, 0.5f);
    red.color = glm::vec4(1, 0, 0, 1);
    render();
    auto p = at(32, 24);
    EXPECT_GT(p[0], 60);
    EXPECT_LT(p[1], 3);
    EXPECT_LT(p[2], 3);
    const int half = p[0];
    red.intensity = 1.0f;
    render();
    EXPECT_GT(at(32, 24)[0], half + 20);

    red.intensity = 0.0f;
    scene->ambient_color = glm::vec4(0, 0, 1, 1);
    render();
    p = at(32, 24);
    EXPECT_GT(p[2], 60);
    EXPECT_LT(p[0], 3);
}

TEST_F(lighting_test, eight_lights_at_once_each_light_their_own_patch) {
    // Eight small point lights in a row 0.2 m before the wall; each lights a patch of its own.
    std::vector<light*> lights;
    for (int i = 0; i < 8; ++i) {
        const float x = -1.925f + 0.55f * static_cast<float>(i);
        lights.push_back(&add_light_at(light_type::point, {x, 0, -0.2f}, {x, 0, 0}, 2.0f, 0.35f));
    }
    const float metres_per_pixel = 3.0f * std::tan(glm::radians(30.0f)) / 24.0f;
    auto column = [&](int i) { return 32 + static_cast<int>((-1.925f + 0.55f * i) / metres_per_pixel); };
    render();
    keep_image("eight_lights");
    for (int i = 0; i < 8; ++i) EXPECT_GT(luma(column(i), 24), 40.0f) << "light " << i;
    EXPECT_LT(luma(32, 40), 0.5f);
    // The last one really is the eighth light's doing.
    lights.back()->intensity = 0.0f;
    render();
    EXPECT_LT(luma(column(7), 24), 0.5f);
    EXPECT_GT(luma(column(0), 24), 40.0f);
}

// ---- the maths behind the falloff, as a table ----

TEST(light_falloff, range_falloff_starts_at_one_ends_at_zero_and_never_rises) {
    EXPECT_FLOAT_EQ(range_falloff(0.0f, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(range_falloff(5.0f, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(range_falloff(7.0f, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(range_falloff(1.0f, 0.0f), 0.0f);
    float previous = 2.0f;
    for (float d = 0.0f; d <= 5.0f; d += 0.05f) {
        const float v = range_falloff(d, 5.0f);
        EXPECT_LE(v, previous);
        previous = v;
    }
    // Close to the range the value is already tiny: no visible edge where it ends.
    EXPECT_LT(range_falloff(4.9f, 5.0f), 0.002f);
}

TEST(light_falloff, spot_cone_is_full_inside_the_inner_angle_and_zero_outside_the_outer) {
    struct row {
        float angle_deg, outer_deg, inner_deg, expected;
    };
    for (const row& r : {row{0, 60, 40, 1.0f}, row{19.9f, 60, 40, 1.0f}, row{30.1f, 60, 40, 0.0f},
                         row{80, 60, 40, 0.0f}, row{10, 60, 60, 1.0f}, row{30.5f, 60, 60, 0.0f},
                         row{10, 60, 90, 1.0f}}) {
        EXPECT_NEAR(spot_cone_factor(std::cos(glm::radians(r.angle_deg)), r.outer_deg, r.inner_deg), r.expected, 1e-4f)
            << r.angle_deg << " in " << r.outer_deg << "/" << r.inner_deg;
    }
    const float mid = spot_cone_factor(std::cos(glm::radians(25.0f)), 60, 40);
    EXPECT_GT(mid, 0.05f);
    EXPECT_LT(mid, 0.95f);
}

TEST(light_packing, colour_is_linearised_and_scaled_and_cones_become_cosines) {
    light l;
    l.type = light_type::spot;
    l.color = glm::vec4(1.0f, 0.5f, 0.0f, 1.0f);
    l.intensity = 2.0f;
    l.spot_angle_deg = 60.0f;
    l.inner_spot_angle_deg = 30.0f;
    l.shadows = shadow_mode::soft;
    l.shadow_strength = 0.75f;
    const gpu_light g = pack_light(l, {1, 2, 3}, {0, 0, 2}, light_shadow_slot{4, 0.01f, false, 2.0f});
    EXPECT_FLOAT_EQ(g.color.r, 2.0f);
    EXPECT_NEAR(g.color.g, 2.0f * 0.2140f, 1e-3f);  // sRGB 0.5 is 0.214 linear
    EXPECT_FLOAT_EQ(g.color.b, 0.0f);
    EXPECT_EQ(glm::vec3(g.direction_type), glm::vec3(0, 0, 1));
    EXPECT_EQ(g.direction_type.w, 0.0f);
    EXPECT_NEAR(g.spot_shadow.x, std::cos(glm::radians(30.0f)), 1e-6f);
    EXPECT_EQ(g.spot_shadow.z, 0.75f);
    EXPECT_EQ(g.spot_shadow.w, 2.0f);
    EXPECT_EQ(g.shadow_params.x, 4.0f);
    // Without a shadow slot the mode reads as none, whatever the light asks for.
    EXPECT_EQ(pack_light(l, {}, {0, 0, 1}, light_shadow_slot{}).spot_shadow.w, 0.0f);
}


TEST(light_packing, a_point_lights_six_views_in_a_few_numbers_project_as_their_matrices_do) {
    // Six cube views as the shadow maps make them (scene_space's look-to, one projection, each face
    // its own tile of the atlas), and where the shader's face-axis form puts points of each face.
    light l;
    l.type = light_type::point;
    l.shadows = shadow_mode::soft;
    const glm::vec3 at(0.7f, 1.3f, -2.1f);
    gpu_light g = pack_light(l, at, {0, 0, 1}, light_shadow_slot{2, 0.01f, false, 1.75f});
    scene_block block;
    const glm::vec3 forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const glm::vec3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    const glm::mat4 proj = glm::perspective(1.62f, 1.0f, 0.05f, 10.0f);
    const glm::vec2 atlas(2048.0f, 1024.0f);
    for (int f = 0; f < 6; ++f) {
        const glm::vec2 corner(512.0f * static_cast<float>((f * 3) % 4), 512.0f * static_cast<float>(f % 2));
        glm::mat4 bias(1.0f);
        bias[0][0] = 256.0f / atlas.x;
        bias[1][1] = 256.0f / atlas.y;
        bias[2][2] = 0.5f;
        bias[3] = glm::vec4((corner + 256.0f) / atlas, 0.5f, 1.0f);
        block.shadow_matrices[2 + f] = bias * proj * gl_view_from_scene(scene_look_to(at, forward[f], up[f]));
        block.shadow_rects[2 + f] = glm::vec4((corner + 0.5f) / atlas, (corner + 511.5f) / atlas);
    }
    pack_point_faces(g, block);
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(::testing::Message() << "face " << f);
        const int axis = f / 2;
        const float sign = f % 2 == 0 ? 1.0f : -1.0f;
        const glm::vec4 pair = g.face_centres[axis];
        const glm::vec2 centre = f % 2 == 0 ? glm::vec2(pair.x, pair.y) : glm::vec2(pair.z, pair.w);
        const glm::vec4 rect = block.shadow_rects[2 + f];
        EXPECT_NEAR(centre.x - g.face_half_size.x, rect.x, 1e-6f);
        EXPECT_NEAR(centre.y + g.face_half_size.y, rect.w, 1e-6f);
        for (const glm::vec2 spread : {glm::vec2(0.0f), glm::vec2(0.6f, -0.3f), glm::vec2(-0.9f, 0.8f)}) {
            // A point ahead of the face, off its axis by `spread` along the other two.
            glm::vec3 d(0.0f);
            d[axis] = sign * 2.0f;
            d[(axis + 1) % 3] = spread.x * 2.0f;
            d[(axis + 2) % 3] = spread.y * 2.0f;
            const glm::vec4 c = block.shadow_matrices[2 + f] * glm::vec4(at + d, 1.0f);
            const float across = axis == 0 ? -sign * d.z : axis == 1 ? -sign * d.x : sign * d.x;
            const float up_of = axis == 1 ? d.z : d.y;
            const float along = sign * d[axis];
            const glm::vec4 k = g.face_projection;
            EXPECT_NEAR(c.w, along, 1e-5f);
            EXPECT_NEAR(c.x / c.w, (k.x * across + centre.x * along) / along, 1e-6f);
            EXPECT_NEAR(c.y / c.w, (k.y * up_of + centre.y * along) / along, 1e-6f);
            EXPECT_NEAR(c.z / c.w, (k.z * along + k.w) / along, 1e-6f);
        }
    }
}

}  // namespace
}  // namespace lumetta::testing
