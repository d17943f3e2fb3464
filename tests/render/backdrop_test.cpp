// The backdrop material: the picture shows upright and unlit, and "_BlurSize" softens it smoothly,
// per renderer.
#include "render_fixture.h"

namespace lumetta::testing {
namespace {

// Left half black, right half light grey; the top quarter red, so orientation shows too.
std::shared_ptr<image_data> edge_image(int w, int h) {
    auto img = std::make_shared<image_data>();
    img->name = "edge";
    img->width = w;
    img->height = h;
    img->rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img->rgba[static_cast<std::size_t>((y * w + x) * 4)];
            const bool top = y < h / 4;  // rows are stored top-down
            const std::uint8_t v = x < w / 2 ? 0 : 200;
            p[0] = top ? 200 : v;
            p[1] = top ? 0 : v;
            p[2] = top ? 0 : v;
            p[3] = 255;
        }
    return img;
}

class backdrop_test : public render_fixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(render_fixture::SetUp());
        scene->ambient_color = glm::vec4(0, 0, 0, 1);  // no light at all: the backdrop is unlit
        add_camera({0, 0, -2}, glm::vec3(0.0f), 60.0f);
    }
    mesh_renderer& add_backdrop(const glm::vec3& position, float width_m) {
        mesh_renderer& r = add_mesh(make_quad(width_m, width_m * 0.75f), position);
        r.materials[0].kind = material_kind::backdrop;
        r.materials[0].base_color = glm::vec4(1.0f);
        r.materials[0].base_color_texture = image;
        r.materials[0].set_float("_BlurSize", 0.0f);
        return r;
    }
    // The steepest luma step between neighbouring pixels near column x_edge: how sharp the edge is.
    float edge_contrast(int x_edge, int y) const {
        float steepest = 0.0f;
        for (int x = x_edge - 8; x < x_edge + 8; ++x) steepest = std::max(steepest, luma(x + 1, y) - luma(x, y));
        return steepest;
    }

    std::shared_ptr<image_data> image = edge_image(256, 192);
};

TEST_F(backdrop_test, shows_its_picture_upright_without_any_light) {
    add_backdrop({0, 0, 0}, 3.2f);  // just wider than the view
    render();
    keep_image("backdrop_sharp");
    const auto top = at(32, 44), left = at(10, 16), right = at(54, 16);
    EXPECT_GT(top[0], 150);
    EXPECT_LT(top[1], 30);
    EXPECT_LT(left[0] + left[1] + left[2], 10);
    // sRGB 200 decoded, drawn in linear light and encoded again comes back close to 200.
    EXPECT_NEAR(right[1], 200, 12);
}

TEST_F(backdrop_test, blur_size_softens_the_edge_smoothly_and_only_on_its_own_renderer) {
    size = {128, 96};
    mesh_renderer& b = add_backdrop({0, 0, 0}, 3.2f);
    std::vector<float> contrast;
    for (float blur : {0.0f, 0.5f, 1.0f, 2.0f, 4.0f, 6.0f}) {
        b.materials[0].set_float("_BlurSize", blur);
        render();
        keep_image("backdrop_blur_" + std::to_string(static_cast<int>(blur * 10)));
        contrast.push_back(edge_contrast(64, 40));
    }
    EXPECT_GT(contrast.front(), 150.0f) << "0 is sharp";
    for (std::size_t i = 1; i < contrast.size(); ++i) EXPECT_LT(contrast[i], contrast[i - 1]) << "step " << i;
    EXPECT_LT(contrast.back(), 0.5f * contrast.front());
    // No jump between neighbouring values: half a unit changes the edge by a bounded step.
    EXPECT_GT(contrast[1], 0.6f * contrast[0]);

    // Two backdrops, one blurred: the other keeps its edge.
    scene = std::make_unique<world>(log);
    scene->ambient_color = glm::vec4(0, 0, 0, 1);
    add_camera({0, 0, -2}, glm::vec3(0.0f), 60.0f);
    mesh_renderer& left = add_backdrop({-0.6f, 0, 0}, 1.1f);
    mesh_renderer& right = add_backdrop({0.6f, 0, 0}, 1.1f);
    left.materials[0].set_float("_BlurSize", 6.0f);
    render();
    const camera& cam = *scene->root().child(0)->get<camera>();
    const int left_edge = static_cast<int>(cam.world_to_screen_point({-0.6f, 0, 0}, size).x);
    const int right_edge = static_cast<int>(cam.world_to_screen_point({0.6f, 0, 0}, size).x);
    EXPECT_GT(edge_contrast(right_edge, 44), 150.0f);
    EXPECT_LT(edge_contrast(left_edge, 44), 100.0f);
    (void)right;
}

}  // namespace
}  // namespace lumetta::testing
