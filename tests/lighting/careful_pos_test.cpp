/*
 * Drives a careful_pos pad with simulated pointer input and checks where its target node ends up.
 * The fixture builds the panel, gives the pad a target at (1, 2, 3) and records the pad's screen
 * rectangle, from which the tests derive their pointer positions. Where a test sends events or
 * changes the scene directly, it runs a frame before looking at the result.
 */
#include <gtest/gtest.h>

#include "lighting/careful_pos.h"
#include "platform/ui/label.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"
#include "support/panel_driver.h"

namespace lumetta {
namespace {

using testing::panel_driver;
using testing::studio_fixture;

struct position_pad : ::testing::Test {
    studio_fixture s;
    // Built from s, so it must stay declared after it.
    panel_driver ui{s};
    careful_pos* pad = nullptr;
    node* target = nullptr;
    rect_area area;
    position_pad() {
        ui.add("position_pad");
        pad = ui.get<careful_pos>("careful_pos");
        target = s.w->create_node("target", s.light_root);
        target->set_local_position({1, 2, 3});
        pad->m_target = target;
        ui.show("careful_pos");
        area = ui_area_screen(*ui.at("careful_pos/area"));
    }
};

TEST_F(position_pad, a_drag_across_half_the_width_moves_half_a_unit_the_opposite_way) {
    const glm::vec2 c = area.center();
    // Clamping leaves half the width as travel, so x goes from 1 to 0.5. The pointer's own y is
    // constant, which keeps z at 3.
    ui.drag(c, {area.x + area.w + 50, c.y});  // past the right edge: clamped there
    EXPECT_NEAR(target->local_position().x, 0.5f, 1e-4f);
    EXPECT_EQ(target->local_position().y, 2.0f);
    EXPECT_NEAR(target->local_position().z, 3.0f, 1e-4f);
    EXPECT_EQ(ui.at("careful_pos/area/pointer")->local_position(), glm::vec3(0));  // back on release
}

TEST_F(position_pad, returning_to_the_press_point_restores_the_target_exactly) {
    const glm::vec2 c = area.center();
    ui.events().pointer_down(c);
    s.frames(1);
    ui.events().pointer_move(c + glm::vec2(40, 30));
    s.frames(1);
    // Shows that the drag took effect; otherwise the exact comparison below would prove nothing.
    EXPECT_NE(target->local_position(), glm::vec3(1, 2, 3));
    ui.events().pointer_move(c);
    s.frames(1);
    EXPECT_EQ(target->local_position(), glm::vec3(1, 2, 3));
    ui.events().pointer_up(c);
    s.frames(1);
}

TEST_F(position_pad, the_height_slider_jogs_from_its_rest_value_and_springs_back) {
    ui.slide("careful_pos/height", 0.8f);
    EXPECT_NEAR(target->local_position().y, 1.7f, 0.01f);
    EXPECT_EQ(ui.get<slider>("careful_pos/height")->value(), 0.5f);
    ui.slide("careful_pos/height", 0.2f);
    // The second jog starts from about 1.7, and 0.2 lies 0.3 below rest, which adds 0.3 back. Two
    // slides can add their errors, hence the wider tolerance.
    EXPECT_NEAR(target->local_position().y, 2.0f, 0.02f);
    EXPECT_EQ(target->local_position().x, 1.0f);
}

TEST_F(position_pad, readout_shows_world_position_and_a_destroyed_target_moves_nothing) {
    s.light_root->set_local_position({10, 0, 0});
    s.frames(1);
    EXPECT_EQ(ui.get<label>("careful_pos/readout")->text, "(11.00, 2.00, 3.00)");
    // The test leaves m_target set, so the pad itself has to notice that its target is gone.
    s.w->destroy(target);
    s.frames(1);
    ui.drag(area.center(), area.center() + glm::vec2(30, 0));  // must not touch freed memory
    s.frames(1);
}

}  // namespace
}  // namespace lumetta
