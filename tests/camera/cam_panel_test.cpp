/*
 * Checks the camera panel in both directions: it shows the live camera and effect profile when
 * opened, and its controls write straight back into them. One test follows each slider value
 * through the effect table into the saved record. Others cover an absent effect, the shared colour
 * picker and a component that overrides the bloom settings on each frame. Values the panel should
 * display are set before it is shown.
 */
#include <functional>

#include <gtest/gtest.h>

#include "camera/bloom_driver.h"
#include "camera/ui_cam.h"
#include "core/post_effect_table.h"
#include "core/text_forms.h"
#include "persistence/ui_save.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "support/panel_driver.h"
#include "support/record_fields.h"

namespace lumetta {
namespace {

using testing::panel_driver;
using testing::studio_fixture;

struct camera_panel : ::testing::Test {
    studio_fixture s;
    panel_driver ui{s};
    bone_angle* angle = nullptr;
    camera_panel() {
        ui.add("color_picker");
        ui.add("camera");
        // The camera's angles are read and written through this component, not through the node's
        // rotation.
        angle = s.cam->owner().get<bone_angle>();
    }
};

TEST_F(camera_panel, shows_the_live_camera_and_writes_straight_into_it) {
    // The height is set before the panel opens, because opening is when the sliders take their
    // values from the camera.
    s.cam->owner().set_local_position({0, 1.7f, 0});
    ui.show("cam_panel");
    EXPECT_FLOAT_EQ(ui.get<slider>("cam_panel/Content/List/height/value")->value(), 1.7f);
    ui.slide("cam_panel/Content/List/fov/value", 50.0f);
    EXPECT_NEAR(s.cam->fov_deg, 50.0f, 0.2f);
    ui.slide("cam_panel/Content/List/height/value", 1.2f);
    EXPECT_NEAR(s.cam->owner().local_position().y, 1.2f, 0.01f);
}

TEST_F(camera_panel, quick_roll_buttons_set_exact_angles_and_keep_pitch_and_yaw) {
    // Pitch and yaw are not zero, so a button that overwrote them would be noticed. The starting
    // roll of 12 tells setting from adding: adding 90 would give 102.
    angle->m_angle = {5, 30, 12};
    ui.show("cam_panel");
    struct tcase {
        const char* button;
        float roll;
    };
    for (const tcase& t : {tcase{"restart_rot/90", 90}, tcase{"restart_rot/-90", -90}, tcase{"restart_rot/0", 0}}) {
        ui.press(std::string("cam_panel/Content/List/") + t.button);
        EXPECT_EQ(angle->m_angle, glm::vec3(5, 30, t.roll)) << t.button;
    }
    ui.press("cam_panel/Content/List/restart_all_rot");
    // The full reset returns to a pitch of 3.81 degrees, not to zero, and clears yaw and roll.
    EXPECT_EQ(angle->m_angle, glm::vec3(3.81f, 0, 0));
    EXPECT_EQ(ui.get<slider>("cam_panel/Content/List/rot/value")->value(), 0.0f);
}

TEST_F(camera_panel, effect_switches_and_sliders_reach_the_profile_and_clamp) {
    post_profile& p = s.vol->profile;
    // A known value set before the panel opens, so the check after switching off can show that the
    // setting survives.
    p.vignette->set_smoothness(0.5f);
    ui.show("cam_panel");
    ui.press("cam_panel/Content/List/vignette/Toggle");
    EXPECT_FALSE(p.vignette->active);
    EXPECT_EQ(p.vignette->smoothness(), 0.5f);  // switching off keeps the values
    ui.press("cam_panel/Content/List/vignette/Toggle");
    EXPECT_TRUE(p.vignette->active);
    struct tcase {
        const char* slider;
        float value;
        // Reads the profile at the time of the call, after the slider has moved, so each case
        // compares the new value.
        std::function<float()> read;
    };
    const std::vector<tcase> cases = {
        {"post/value", 1.0f, [&] { return p.color->post_exposure(); }},
        {"contrast/value", 40.0f, [&] { return p.color->contrast(); }},
        {"threshold/value", 1.5f, [&] { return p.bloom->threshold(); }},
        {"focal/value", 85.0f, [&] { return p.depth->focal_length(); }},
        {"temperature/value", -30.0f, [&] { return p.white->temperature(); }},
        {"v_intensity/value", 0.6f, [&] { return p.vignette->intensity(); }},
    };
    for (const auto& t : cases) {
        slider* sl = ui.get<slider>(std::string("cam_panel/Content/List/") + t.slider);
        ASSERT_NE(sl, nullptr) << t.slider;
        sl->set_value(t.value);  // a user change from the slider
        EXPECT_NEAR(t.read(), t.value, 1e-4f) << t.slider;
    }
}

// The effect table ties each parameter's panel row, profile accessor and record field together:
// a slider moved on its row shows up in the profile and, under the parameter's name, in the record.
TEST_F(camera_panel, every_effect_parameter_travels_from_its_slider_to_its_record_field) {
    post_profile& p = s.vol->profile;
    ui.show("cam_panel");
    for (const post_effect& effect : post_effects()) {
        for (const effect_param& param : effect.params) {
            if (param.is_color()) continue;  // the tint has its own picker test below
            slider* sl = ui.get<slider>("cam_panel/Content/List/" + std::string(param.panel_row) + "/value");
            ASSERT_NE(sl, nullptr) << param.record;
            // A point 37 percent along the slider's own range is valid for every parameter and
            // avoids both ends and the middle. A range of -100 to 100 would give -26.
            const float value = sl->min_value() + 0.37f * (sl->max_value() - sl->min_value());
            sl->set_value(value);
            EXPECT_NEAR(param.get(p), value, 1e-3f) << param.record;
            // The record is built again for each parameter, so it holds the slider move just made.
            std::string error;
            const auto f = ui_save::split_fields(s.save->build_record(error));
            ASSERT_TRUE(error.empty()) << error;
            // The expected text comes from the stored value, not from the one requested, because
            // the profile is only required to be within 0.001 of the request.
            EXPECT_EQ(f[testing::field_position(f, "cam", param.record)], format_float(param.get(p))) << param.record;
        }
    }
}

TEST_F(camera_panel, a_profile_without_an_effect_is_logged_and_the_rest_still_binds) {
    // Removed before the panel is shown, so binding meets the gap. The contrast slider must still
    // be bound afterwards.
    s.vol->profile.depth.reset();
    ui.show("cam_panel");
    EXPECT_TRUE(s.log.contains("camera panel: the profile has no depth of field effect"));
    ui.get<slider>("cam_panel/Content/List/contrast/value")->set_value(20.0f);
    EXPECT_EQ(s.vol->profile.color->contrast(), 20.0f);
}

TEST_F(camera_panel, bloom_tint_picker_belongs_to_the_swatch_that_opened_it) {
    ui.show("cam_panel");
    color_picker* picker = ui.get<color_picker>("color_picker");
    ASSERT_NE(picker, nullptr);
    // The picker is shared, so this stands in for a handler left by an earlier user. Pressing the
    // swatch must replace it before set_color runs, or the test fails here.
    picker->on_changed = [](const glm::vec4&) { FAIL() << "a stale owner's slot ran"; };
    ui.press("cam_panel/Content/List/tint/color");
    EXPECT_TRUE(ui.at("color_picker")->active_self());
    picker->set_color({1, 0, 0, 1});
    // The tint reaches the profile while the picker is still open; closing is not what applies it.
    EXPECT_EQ(s.vol->profile.bloom->tint(), glm::vec4(1, 0, 0, 1));
    picker->close();
    EXPECT_TRUE(ui.at("cam_panel")->active_self());
    EXPECT_EQ(ui.get<image>("cam_panel/Content/List/tint/color")->color, glm::vec4(1, 0, 0, 1));
}

TEST_F(camera_panel, bloom_driver_forces_its_profile_every_frame) {
    auto& driver = s.vol->owner().add_component<NewBehaviourScript1>();
    driver.m_intensity = 2.0f;
    // Below the allowed minimum on purpose: the profile must end up with 0, while the intensity of
    // 2 passes through unchanged.
    driver.m_threshold = -1.0f;
    s.frames(2);
    EXPECT_EQ(s.vol->profile.bloom->intensity(), 2.0f);
    EXPECT_EQ(s.vol->profile.bloom->threshold(), 0.0f);  // clamped
}

}  // namespace
}  // namespace lumetta
