/*
 * Drives the background panel and its catalogue through button presses and slider moves, then
 * checks the scene nodes and materials they change. Position, scale and angles live on the one
 * root above all backdrops, while blur lives in the material of each backdrop's own plane.
 * Choosing a backdrop therefore has to rebind the blur slider without carrying a value from one
 * material to another.
 */
#include <gtest/gtest.h>

#include "background/ui_back.h"
#include "background/ui_back_select.h"
#include "lighting/careful_pos.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "support/panel_driver.h"

namespace lumetta {
namespace {

using testing::panel_driver;
using testing::studio_fixture;

struct background_panel : ::testing::Test {
    studio_fixture s;
    panel_driver ui{s};
    background_panel() {
        ui.add("position_pad");
        ui.add("background");
        // The hub is handed the panel by hand, because the tests call show_back on the hub and
        // expect the open panel's sliders to follow.
        s.hub->m_ui_back = ui.get<ui_back>("back_panel");
        ui.show("back_panel");
    }
    // The name must be that of a backdrop with a "plane" child carrying a mesh_renderer. The
    // result is a reference, so it reads the live material.
    material& blur_of(const char* backdrop) {
        return s.back_root->find(std::string(backdrop) + "/plane")->get<mesh_renderer>()->materials[0];
    }
};

TEST_F(background_panel, catalogue_lists_no_backdrop_first_then_every_backdrop_hidden_ones_too) {
    ui.press("back_panel/Content/List/select");
    node* list = ui.at("back_select/Content/List");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (const auto& c : list->children())
        if (c->active_self()) rows.push_back(c->name());
    EXPECT_EQ(rows, (std::vector<std::string>{"back0", "studio_grey", "garden"}));
    ui.press("back_select/Content/List/garden");
    EXPECT_EQ(s.hub->m_back, s.back_root->find("garden"));
    EXPECT_TRUE(s.back_root->find("garden")->active_self());
    ui.press("back_select/Content/List/back0");
    // "back0" hides the backdrop through its own active flag, but the hub still points at garden.
    EXPECT_FALSE(s.back_root->find("garden")->active_self());
    EXPECT_EQ(s.hub->m_back, s.back_root->find("garden"));  // no backdrop matched: current stays
    EXPECT_TRUE(ui.at("back_select")->active_self());     // the catalogue stays open
}

TEST_F(background_panel, sliders_move_scale_and_blur_the_current_backdrop_only) {
    s.hub->show_back("garden");
    ui.slide("back_panel/Content/List/position/Y", 1.5f);
    EXPECT_NEAR(s.back_root->world_position().y, 1.5f, 0.02f);
    ui.slide("back_panel/Content/List/scale/scale", 0.5f);
    EXPECT_NEAR(s.back_root->local_scale().x, 0.5f, 0.02f);
    // One slider drives the scale, so the axes must stay equal.
    EXPECT_EQ(s.back_root->local_scale().x, s.back_root->local_scale().z);
    ui.slide("back_panel/Content/List/blur/blur", 3.0f);
    EXPECT_NEAR(blur_of("garden").get_float("_BlurSize"), 3.0f, 0.03f);
    // The other backdrop keeps its own blur of 0, since the slider writes to garden's material
    // alone.
    EXPECT_EQ(blur_of("studio_grey").get_float("_BlurSize"), 0.0f);
}

TEST_F(background_panel, rebinding_after_a_backdrop_choice_never_writes_the_previous_backdrop) {
    s.hub->show_back("garden");
    s.hub->blur_back(2.0f);
    s.hub->show_back("garden");  // rebind on garden with blur 2
    // Rebinding moves the blur slider from 2 to 0. If garden's handler were still attached at that
    // moment, the 0 would be written into garden.
    s.hub->show_back("studio_grey");
    EXPECT_EQ(blur_of("garden").get_float("_BlurSize"), 2.0f);
    EXPECT_EQ(ui.get<slider>("back_panel/Content/List/blur/blur")->value(), 0.0f);
    // A position outside a slider's range is shown clamped but not pulled into the range.
    s.back_root->set_local_position({5, 0, 2.5f});
    // Showing a backdrop rebinds the position sliders. If the clamped value were written back, x
    // would drop from 5 to the slider's limit.
    s.hub->show_back("garden");
    EXPECT_EQ(s.back_root->world_position().x, 5.0f);
}

TEST_F(background_panel, reset_zeroes_the_angles_and_keeps_position_and_scale) {
    s.back_root->get<bone_angle>()->m_angle = {10, 20, 30};
    // A scale other than 1 makes an unwanted reset of the scale visible.
    s.back_root->set_local_scale(glm::vec3(1.5f));
    ui.press("back_panel/Content/List/restart");
    EXPECT_EQ(s.back_root->get<bone_angle>()->m_angle, glm::vec3(0));
    EXPECT_EQ(s.back_root->local_scale(), glm::vec3(1.5f));
}

TEST_F(background_panel, the_pad_button_hands_the_background_root_to_the_pad) {
    ui.press("back_panel/Content/List/careful_pos");
    EXPECT_TRUE(ui.at("careful_pos")->active_self());
    EXPECT_EQ(ui.get<careful_pos>("careful_pos")->m_target, s.back_root);
}

}  // namespace
}  // namespace lumetta
