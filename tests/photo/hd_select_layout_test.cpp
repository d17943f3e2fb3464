// Where the photo quality chooser lands over what else is open, on screens from 4:3 to a tall
// phone: inside the screen, its buttons reachable, and over nothing a person still sees beside it
// (a side panel, the position pad, the colour picker, the main view's tool bar, stick and undo
// box); where no room is left, alone over a dimmed screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sys.h"
#include "platform/scene/node.h"
#include "platform/ui/clear_placement.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_event_system.h"
#include "support/running_studio.h"
#include "support/seen_panels.h"
#include "photo_tool_opening.h"

namespace lumetta {
namespace {

using namespace testing::panel_geometry;

struct layout_case {
    glm::ivec2 native;
    std::vector<const char*> open;  // presses before the photo tool
    bool room_left;                 // false: the chooser has to go over everything
};

std::string case_name(const ::testing::TestParamInfo<layout_case>& info) {
    return testing::layout_case_name(info.param.native, info.param.open);
}

struct hd_select_layout : testing::running_studio, ::testing::WithParamInterface<layout_case> {
    hd_select_layout() { native = GetParam().native; }
};

TEST_P(hd_select_layout, the_chooser_covers_nothing_it_shows_beside_and_nothing_covers_it) {
    const layout_case& c = GetParam();
    for (const char* p : c.open) press(p);
    node& root = *app->hub()->m_ui_root;
    node& chooser = *root.find("hd_select");
    ASSERT_NO_FATAL_FAILURE(testing::open_photo_chooser(*this));
    ASSERT_TRUE(chooser.active_in_hierarchy());

    node* plane_node = chooser.find("plane");
    ASSERT_NE(plane_node, nullptr);
    node& plane = *plane_node;
    const node* scrim = chooser.find("scrim");
    const rect_area screen = ui_area_units(root);
    const rect_area box = ui_area_units(plane);
    EXPECT_TRUE(inside(screen, box)) << "the chooser " << text(box) << " runs off the screen " << text(screen);
    EXPECT_GE(box.w, 240.0f);
    EXPECT_EQ(scrim && scrim->active_in_hierarchy(), !c.room_left);

    if (c.room_left) {
        std::vector<std::pair<std::string, rect_area>> beside;
        for (const auto& panel : root.children()) {
            if (panel.get() == &chooser || !panel->active_in_hierarchy()) continue;
            const rect_area a = ui_area_units(*panel);
            seen(*panel, inside(a, screen) ? a : screen, screen, beside);
        }
        ASSERT_FALSE(beside.empty());
        for (const auto& [path, area] : beside)
            EXPECT_FALSE(meets(box, area)) << "the chooser " << text(box) << " covers " << path << " " << text(area);
    } else {
        // Modal: the dimmed screen takes every press outside the box.
        EXPECT_EQ(app->ui_events().press_target(ui_area_screen(root).min() + glm::vec2(2.0f)), nullptr);
    }
    for (const char* p : {"plane/hd", "plane/low", "plane/close"}) {
        node* control = chooser.find(p);
        ASSERT_NE(control, nullptr) << p;
        const rect_area a = ui_area_units(*control);
        EXPECT_TRUE(inside(box, a)) << p << " " << text(a) << " sticks out of the chooser " << text(box);
        EXPECT_TRUE(is_within(app->ui_events().press_target(ui_area_screen(*control).center()), *control))
            << p << " is covered";
    }
    // Its own buttons still work from where it landed.
    press("plane/close");
    EXPECT_FALSE(chooser.active_in_hierarchy());
}

const char* const light_editor[] = {"tool/light", "Content/List/spot"};

INSTANTIATE_TEST_SUITE_P(
    screens, hd_select_layout,
    ::testing::Values(layout_case{{1920, 1080}, {"tool/cam"}, true},  // 16:9, beside the camera panel
                      layout_case{{1920, 1080}, {}, true},
                      layout_case{{1920, 1080}, {light_editor[0], light_editor[1], "Content/List/careful_pos"}, false},
                      layout_case{{1920, 1080}, {"tool/light", "Content/List/color/color"}, false},
                      layout_case{{1333, 600}, {"tool/cam"}, true},  // the working size itself
                      layout_case{{2400, 1080}, {"tool/back", "Content/List/careful_pos"}, true},
                      layout_case{{2400, 1080}, {"tool/girl"}, true},
                      layout_case{{1024, 768}, {"tool/cam"}, true},  // 4:3: narrower beside a side panel
                      layout_case{{1024, 768}, {}, true},
                      layout_case{{1080, 2400}, {}, false},  // a tall phone
                      layout_case{{1080, 2400}, {"tool/cam"}, false}),
    case_name);

}  // namespace
}  // namespace lumetta
