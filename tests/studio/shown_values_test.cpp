// What the panels show after the actions that change the scene under them: every shown slider,
// switch, swatch and readout reads the scene's value at once, as `read` prints it.
#include <gtest/gtest.h>

#include <string>

#include "character/girl.h"
#include "core/sys.h"
#include "core/text_forms.h"
#include "persistence/ui_save.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/ui/rect.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

struct shown_values : testing::running_studio {
    node& find(const std::string& path) {
        node* n = app->scene().root().find("studio/" + path);
        EXPECT_NE(n, nullptr) << path;
        return n ? *n : app->scene().root();
    }
    void drag_on(const std::string& path, glm::vec2 by) {
        const glm::vec2 from = ui_area_screen(find(path)).center(), to = from + by;
        act("drag", std::to_string(from.x) + " " + std::to_string(from.y) + " " + std::to_string(to.x) + " " +
                        std::to_string(to.y));
    }
};

TEST_F(shown_values, resets_and_the_pad_show_at_once_in_the_open_panels) {
    // Expressions: "reset all" returns every shown weight to 0.
    press("tool/girl");
    press("Content/List/face");
    slide("Content/Rows/List/4/value", 60);
    EXPECT_EQ(read("Content/Rows/List/4/value"), "slider 60 | 60%");
    press("Content/List/restart");
    EXPECT_EQ(read("Content/Rows/List/4/value"), "slider 0 | 0%");
    press("close");
    press("close");

    // Backdrop: the reset zeroes the shown angles; the pad moves the shown place.
    press("tool/back");
    slide("Content/List/angle/Y", 40);
    press("Content/List/restart");
    EXPECT_EQ(read("Content/List/angle/Y"), "slider 0 | 0°");
    press("Content/List/careful_pos");
    drag_on("ui/careful_pos/area", {50, 0});
    const float x = find("background").world_position().x;
    EXPECT_LT(x, -0.05f);
    EXPECT_EQ(read("back_panel/Content/List/position/X"), "slider " + format_float(x) + " | " + format_fixed2(x) + " m");
    press("close");

    // A light on the pad: the editor under it follows.
    press("tool/light");
    press("Content/List/lights/spot0");
    press("Content/List/careful_pos");
    drag_on("ui/careful_pos/area", {0, 50});
    const float z = find("lights/spot0").world_position().z;
    EXPECT_NE(z, 1.7f);
    EXPECT_EQ(read("light_panel/Content/List/position/Z"), "slider " + format_float(z) + " | " + format_fixed2(z) + " m");
}

TEST_F(shown_values, a_panel_shows_the_scene_in_the_frame_it_opens) {
    // The backdrop panel was bound when the start-up's record showed the backdrop, before the
    // record's blur reached it: the frame that opens the panel must already show the blur.
    const float blur = sys::_instance->get_blur_back();
    ASSERT_GT(blur, 0.0f);
    press("tool/back");
    EXPECT_EQ(read("Content/List/blur/blur").rfind("slider " + format_float(blur) + " |", 0), 0u)
        << read("Content/List/blur/blur");
}

TEST_F(shown_values, a_quick_roll_a_load_and_the_other_height_slider_show_at_once) {
    press("tool/cam");
    press("Content/List/restart_rot/90");
    EXPECT_EQ(read("Content/List/rot/value"), "slider 90 | 90°");
    press("Content/List/restart_all_rot");
    EXPECT_EQ(read("Content/List/rot/value"), "slider 0 | 0°");

    // The camera panel and the main view hold one height between them.
    slide("Content/List/height/value", 1.5f);
    EXPECT_EQ(read("main_view/height/value"), "slider 1.5 | 1.50 m");

    // A record loaded while the panel is open.
    slide("Content/List/fov/value", 50);
    ASSERT_TRUE(app->save_panel()->save("wide"));
    slide("Content/List/fov/value", 20);
    act("toggle", "Content/List/bloom/Toggle");
    ASSERT_TRUE(app->save_panel()->load("wide"));
    app->frame();
    EXPECT_EQ(read("Content/List/fov/value"), "slider 50 | 50°");
    EXPECT_EQ(read("Content/List/bloom/Toggle"), "toggle on");

    // A model switch by that load shows in the character panel and its pose list.
    press("close");
    press("tool/girl");
    press("Content/List/model");
    press("Content/List/mannequin_porcelain");
    press("close");
    ASSERT_TRUE(app->save_panel()->save("porcelain"));
    press("Content/List/poser");
    press("Content/List/sit");
    ASSERT_TRUE(app->save_panel()->load("wide"));  // the wooden one, in her pose
    app->frame();
    EXPECT_EQ(read("girl_panel/Content/List/name"), "label " + sys::_instance->get_language(10001));
    EXPECT_EQ(read("pose_panel/name_poser"), "label " + sys::_instance->display_name(sys::_instance->m_girl->m_poser));
}

}  // namespace
}  // namespace lumetta
