// A model's base-colour texture lands the way its file paints it: glTF puts uv (0, 0) at the
// image's top-left, so the picture must not come out upside down on the model; and it stays the
// same once only the GPU holds it.
#include "render_fixture.h"

namespace lumetta::testing {
namespace {

class model_texture_test : public render_fixture {};

TEST_F(model_texture_test, the_image_top_row_lands_where_the_file_maps_it) {
    size = {96, 128};
    scene->ambient_color = glm::vec4(1, 1, 1, 1);
    // The strip's bottom row has v = 0 (the image's top row: red, green), its top row v = 1
    // (the bottom row: blue, white).
    node* root = add_skinned_strip();
    ASSERT_NE(root, nullptr);
    root->find("mannequin")->set_local_rotation(glm::quat(1, 0, 0, 0));
    std::vector<skinned_mesh*> meshes;
    root->get_all_in_children(meshes);
    ASSERT_EQ(meshes.size(), 1u);
    meshes[0]->set_weight(1, 0.0f);
    camera& cam = add_camera({0, 1.5f, -7}, glm::vec3(0.0f), 40.0f);
    render();
    auto at = [&](float x_m, float y_m) {
        const glm::vec3 p = cam.world_to_screen_point({x_m, y_m, -2}, size);
        return this->at(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Texel centres sit at a quarter and three quarters of the image: rows a third of the way up
    // and two thirds up the strip sample mostly one image row each.
    const auto bottom_left = at(-0.4f, 1.0f), top_left = at(-0.4f, 2.0f);
    EXPECT_GT(bottom_left[0], bottom_left[2] + 20) << "a third of the way up the strip should be red";
    EXPECT_GT(top_left[2], top_left[0] + 20) << "two thirds up the strip should be blue";

    // Drawn once, the picture lives on the GPU alone: the decoded pixels are let go, the size is
    // kept, and later frames draw the same picture from the texture kept for that image.
    const image_data& picture = *meshes[0]->materials[0].base_color_texture;
    EXPECT_TRUE(picture.rgba.empty());
    EXPECT_EQ(picture.width, 2);
    render();
    EXPECT_EQ(at(-0.4f, 1.0f), bottom_left);
    EXPECT_EQ(at(-0.4f, 2.0f), top_left);
}

}  // namespace
}  // namespace lumetta::testing
