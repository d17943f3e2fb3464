// The fine placement sliders: bound at start to one node's local position or local angles, one
// slider an axis, showing that node's value from then on.
#include <gtest/gtest.h>

#include "background/fine_placement.h"
#include "platform/scene/node.h"
#include "platform/ui/slider.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

using testing::studio_fixture;

struct fine_placement : ::testing::Test {
    studio_fixture s;
    node* target = nullptr;
    node* editor = nullptr;
    slider* axis[3] = {};

    // An editor with the sliders named in `names` (the layout may leave some out).
    ui_modify& make(bool angles, std::initializer_list<const char*> names = {"X", "Y", "Z"}, const char* axes = "XYZ") {
        target = s.w->create_node("target", s.studio);
        target->set_local_position({1, 2, 3});
        target->set_local_euler_deg({10, 20, 30});
        editor = s.w->create_node("fine", s.ui_root);
        int i = 0;
        for (const char* name : names) {
            slider& sl = s.w->create_node(name, editor)->add_component<slider>();
            sl.set_range(-90, 90);
            axis[i++] = &sl;
        }
        ui_modify& m = editor->add_component<ui_modify>();
        m.m_target = target;
        m.m_angle = angles;
        m.m_axes = axes;
        // Shown only now, as a panel is: the sliders must show the node before any frame passes.
        editor->set_active(false);
        editor->set_active(true);
        return m;
    }
};

TEST_F(fine_placement, each_slider_starts_at_its_axis_and_moves_only_that_axis) {
    for (bool angles : {false, true}) {
        make(angles);
        const glm::vec3 start = angles ? glm::vec3(10, 20, 30) : glm::vec3(1, 2, 3);
        auto now = [&] { return angles ? target->local_euler_deg() : target->local_position(); };
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(axis[i]->value(), start[i], 1e-4f) << angles << i;
        axis[1]->set_value(-5.0f);
        EXPECT_NEAR(now().x, start.x, 1e-3f);
        EXPECT_NEAR(now().y, -5.0f, 1e-3f);
        EXPECT_NEAR(now().z, start.z, 1e-3f);
        // The other kind of value is left alone.
        if (angles) EXPECT_EQ(target->local_position(), glm::vec3(1, 2, 3));
        else EXPECT_NEAR(target->local_euler_deg().y, 20.0f, 1e-3f);
    }
}

TEST_F(fine_placement, the_sliders_follow_the_node_when_something_else_moves_it) {
    for (bool angles : {false, true}) {
        make(angles);
        if (angles) target->set_local_euler_deg({-15, 25, 35});
        else target->set_local_position({-1, 0.5f, 4});
        s.frames(2);
        const glm::vec3 want = angles ? glm::vec3(-15, 25, 35) : glm::vec3(-1, 0.5f, 4);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(axis[i]->value(), want[i], 1e-3f) << angles << i;
    }
}

TEST_F(fine_placement, a_slider_left_out_of_the_layout_is_logged_by_panel_and_path) {
    make(false, {"X", "Z"});
    EXPECT_TRUE(s.log.contains("': no slider at 'Y'"));
    axis[1]->set_value(7.0f);  // the "Z" slider still works
    EXPECT_NEAR(target->local_position().z, 7.0f, 1e-3f);
}

TEST_F(fine_placement, an_axis_left_out_on_purpose_is_not_reported_and_the_others_still_work) {
    make(false, {"X", "Z"}, "XZ");
    EXPECT_FALSE(s.log.contains("no slider"));
    EXPECT_NEAR(axis[1]->value(), 3.0f, 1e-4f);
    axis[1]->set_value(-2.0f);
    EXPECT_EQ(target->local_position(), glm::vec3(1, 2, -2));
}

}  // namespace
}  // namespace lumetta
