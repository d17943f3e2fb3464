// The shipped set's orientation as a user meets it: walking goes towards the model, and the
// position pad moves what it carries the way the finger goes, as the picture shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/studio_view.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

struct studio_orientation : testing::running_studio {
    studio_orientation() { native = {480, 270}; }

    node& find(const std::string& path) {
        node* n = app->scene().root().find("studio/" + path);
        EXPECT_NE(n, nullptr) << path;
        return n ? *n : app->scene().root();
    }
    glm::vec2 centre(const std::string& path) { return ui_area_screen(find(path)).center(); }
    void drag(glm::vec2 from, glm::vec2 to) {
        act("drag", std::to_string(from.x) + " " + std::to_string(from.y) + " " + std::to_string(to.x) + " " +
                        std::to_string(to.y));
    }
    float distance_to_model() {
        const glm::vec3 d = find("rig").world_position() - find("girls/mannequin_wood").world_position();
        return glm::length(glm::vec2(d.x, d.z));
    }
    std::vector<float> scene_luma(studio_view& view) {
        std::vector<std::uint8_t> rgba;
        std::string error;
        EXPECT_TRUE(view.capture_scene(
            [&](glm::ivec2 size, const render_services::rows_fn& rows, std::string&) {
                m_width = size.x;
                rgba.resize(static_cast<std::size_t>(size.x) * size.y * 4);
                return rows(0, size.y, rgba.data());  // row order does not matter here
            },
            error))
            << error;
        std::vector<float> luma(rgba.size() / 4);
        for (std::size_t i = 0; i < luma.size(); ++i)
            luma[i] = 0.2126f * rgba[4 * i] + 0.7152f * rgba[4 * i + 1] + 0.0722f * rgba[4 * i + 2];
        return luma;
    }
    // Where the picture got brighter, left to right, minus where it got darker: > 0 when the light
    // went right on the screen.
    float brightening_moved_right(const std::vector<float>& before, const std::vector<float>& after) const {
        double gain = 0, gain_x = 0, loss = 0, loss_x = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const double d = after[i] - before[i], x = static_cast<double>(i % m_width);
            if (d > 0) gain += d, gain_x += d * x;
            else loss -= d, loss_x -= d * x;
        }
        EXPECT_GT(gain, 0.0);
        EXPECT_GT(loss, 0.0);
        return gain > 0 && loss > 0 ? static_cast<float>(gain_x / gain - loss_x / loss) : 0.0f;
    }
    int m_width = 1;
};

TEST_F(studio_orientation, w_and_the_stick_pushed_up_walk_towards_the_model) {
    float before = distance_to_model();
    act("key", "W 0.5");
    EXPECT_LT(distance_to_model(), before - 0.2f);

    before = distance_to_model();
    const glm::vec2 stick = centre("ui/main_view/joy");
    drag(stick, stick + glm::vec2(0, 60));
    EXPECT_LT(distance_to_model(), before - 0.02f);
}

TEST_F(studio_orientation, the_camera_panels_fine_placement_shows_the_rig_on_the_floor_where_walking_left_it_and_moves_it) {
    press("tool/cam");
    const std::string row = "ui/cam_panel/Content/List/fine/";
    auto shown = [&](const char* axis) { return find(row + axis).get<slider>()->value(); };
    auto expect_shows_rig = [&](const char* when) {
        const glm::vec3 at = find("rig").local_position();
        EXPECT_NEAR(shown("X"), at.x, 1e-3f) << when;
        EXPECT_NEAR(shown("Z"), at.z, 1e-3f) << when;
    };
    // The row's sliders are bound in the start phase of the frame after the panel opened.
    app->frame();
    expect_shows_rig("at the start");
    // No height here: the rig's controller stands it on the floor again at once (the height row
    // above lifts the camera), so a Y slider would show a value that snaps back.
    EXPECT_EQ(app->scene().root().find("studio/" + row + "Y"), nullptr);
    EXPECT_EQ(read(row + "Z_value"), "label 3.90 m");  // where the first-run record puts the rig

    const glm::vec3 before = find("rig").local_position();
    act("key", "W 0.5");
    ASSERT_GT(glm::length(find("rig").local_position() - before), 0.2f);
    app->frame();
    expect_shows_rig("after a walk");

    const glm::vec3 walked = find("rig").local_position();
    slide(row + "X", 1.25f);
    EXPECT_NEAR(find("rig").local_position().x, 1.25f, 1e-3f);
    EXPECT_NEAR(find("rig").local_position().z, walked.z, 1e-3f);
    EXPECT_EQ(read(row + "X_value"), "label 1.25 m");
}

TEST_F(studio_orientation, the_pad_moves_a_light_right_and_away_as_dragged_and_the_height_bar_up_raises_it) {
    std::string error;
    auto view = studio_view::create(*app, true, error);
    ASSERT_NE(view, nullptr) << error;
    press("tool/light");
    press("Content/List/point");  // one unit in front of the camera, facing the model
    slide("Content/List/intensity/intensity", 6.0f);
    press("Content/List/careful_pos");
    const node& lights = find("lights");
    ASSERT_FALSE(lights.children().empty());
    const node& lamp = *lights.children().back();

    const std::vector<float> before = scene_luma(*view);
    const glm::vec3 start = lamp.world_position();
    const glm::vec2 pad = centre("ui/careful_pos/area");
    drag(pad, pad + glm::vec2(60, 0));
    EXPECT_GT(brightening_moved_right(before, scene_luma(*view)), 5.0f);
    EXPECT_LT(lamp.world_position().x, start.x);  // screen right is -x in a set that looks towards -z

    const glm::vec3 at = lamp.world_position();
    const float camera_z = find("rig/player_cam").world_position().z;
    drag(pad, pad + glm::vec2(0, 60));
    EXPECT_GT(std::abs(camera_z - lamp.world_position().z), std::abs(camera_z - at.z) + 0.1f);  // away

    slider& height = *find("ui/careful_pos/height").get<slider>();
    const float rest_y = height.knob_screen_position().y;
    const float y = lamp.world_position().y;
    const glm::vec2 knob = height.knob_screen_position();
    drag(knob, knob + glm::vec2(0, 40));  // pushed up
    EXPECT_GT(lamp.world_position().y, y + 0.1f);
    EXPECT_EQ(height.knob_screen_position().y, rest_y);  // springs back to its middle
}

TEST_F(studio_orientation, the_backdrop_z_slider_opens_at_the_backdrop_s_place) {
    press("tool/back");
    const float z = find("background").world_position().z;
    EXPECT_LT(z, 0.0f);  // behind the model, as seen from the camera
    EXPECT_EQ(read("Content/List/position/Z").rfind("slider " + std::to_string(z).substr(0, 4), 0), 0u)
        << read("Content/List/position/Z");
}

}  // namespace
}  // namespace lumetta
