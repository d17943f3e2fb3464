// The user's own poses: saved from the pose list under a typed name into the studio's reserved
// keys, listed after the shipped poses, applied to either model by joint name, still there after a
// restart, deleted only after the confirmation.
#include <gtest/gtest.h>

#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/pose_library.h"
#include "core/store_keys.h"
#include "core/sys.h"
#include "core/ui_input.h"
#include "platform/persistent_store.h"
#include "platform/scene/node.h"
#include "platform/ui/label.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

struct user_poses : testing::running_studio {
    girl_pose& pose() { return *sys::_instance->m_girl->owner().get<girl_pose>(); }
    node* list() { return app->scene().root().find("studio/ui/pose_panel/Content/List"); }
    void type_name(const std::string& text) {
        sys::_instance->m_ui_input->m_text->text.clear();
        press("plane/entry");
        act("type", text);
    }
    void restart() {
        command_line cl = app->options();
        app.reset();
        app = std::make_unique<studio_app>(cl);
        app->log().set_echo_to_stderr(false);
        ASSERT_TRUE(app->init({2400, 1080}));
        app->frame();
        app->frame();
    }
};

TEST_F(user_poses, a_saved_pose_is_listed_after_the_shipped_ones_survives_a_restart_and_fits_either_model) {
    pose().turn("upper_arm_L", {10, 20, 90});
    pose().turn("shin_R", {-80, 0, 0});
    pose().set_hand_preset(hand_side::left, "fist");
    const pose_state made = pose().capture();
    press("tool/girl");
    press("girl_panel/Content/List/poser");
    press("pose_panel/save_pose");
    type_name("wave|hi");  // a bar can't be listed: refused, the dialog stays
    press("plane/ok");
    EXPECT_TRUE(sys::_instance->m_ui_input->owner().active_self());
    type_name("wave");
    press("plane/ok");
    EXPECT_FALSE(sys::_instance->m_ui_input->owner().active_self());
    EXPECT_EQ(app->store().get_string(store_keys::pose_list), "wave|");
    EXPECT_TRUE(app->store().has_key("lumetta/pose/wave"));
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->children().back()->name(), "mine:wave");
    // The next "Save pose" asks with an empty field, whatever was typed before.
    press("pose_panel/save_pose");
    EXPECT_EQ(sys::_instance->m_ui_input->m_text->text, "");
    press("plane/close");

    restart();
    EXPECT_TRUE(pose().capture().empty() || pose().capture() == made);  // the autosave may carry it
    pose().reset_all();
    press("tool/girl");
    press("girl_panel/Content/List/poser");
    press("pose_panel/Content/List/mine:wave");
    EXPECT_EQ(pose().capture(), made);

    // The other model takes it by joint name.
    press("pose_panel/close");
    press("girl_panel/Content/List/model");
    act("press", "model_panel/Content/List/mannequin_porcelain");
    ASSERT_EQ(sys::_instance->m_girl->owner().name(), "mannequin_porcelain");
    press("model_panel/close");
    press("girl_panel/Content/List/poser");
    press("pose_panel/Content/List/mine:wave");
    EXPECT_EQ(pose().capture(), made);

    // Deleting asks first; closing the question keeps the pose.
    press("pose_panel/Content/List/mine:wave/delete");
    press("plane/close");
    EXPECT_EQ(pose_library(app->store()).names(), std::vector<std::string>{"wave"});
    press("pose_panel/Content/List/mine:wave/delete");
    press("plane/ok");
    EXPECT_TRUE(pose_library(app->store()).names().empty());
    EXPECT_FALSE(app->store().has_key("lumetta/pose/wave"));
}

TEST(pose_library_text, a_pose_reads_back_exactly_and_bad_text_reads_as_nothing) {
    pose_state p;
    p.joints["neck"] = {12.5f, -3.25f, 0.0f};
    p.joints["index_1_L"] = {0.0f, 0.0f, -45.0f};
    p.hands[1] = finger_curls{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    p.hips_offset = {0.0f, -0.125f, 0.05f};
    EXPECT_EQ(pose_library::from_text(pose_library::to_text(p)), p);
    EXPECT_EQ(pose_library::from_text(""), pose_state{});
    for (const char* bad : {"joint|neck|1|2|", "joint|neck|1|NaN|3|", "hand|2|0|0|0|0|0|", "hips|0|0|", "elbow|1|"})
        EXPECT_FALSE(pose_library::from_text(bad).has_value()) << bad;
}

}  // namespace
}  // namespace lumetta
