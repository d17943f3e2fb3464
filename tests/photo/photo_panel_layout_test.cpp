// Where the photo panel's controls (the shutter, the roll bar, the close button, the line of
// messages) land while a shot is framed with other panels left open, on screens from the working
// size to a tall phone: inside the screen, each reachable, and over nothing a person still sees
// (the camera panel stays open while framing). Where no room is left beside a panel, that panel
// closes rather than being covered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sys.h"
#include "platform/scene/node.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_root.h"
#include "support/running_studio.h"
#include "support/seen_panels.h"
#include "photo_tool_opening.h"

namespace lumetta {
namespace {

using namespace testing::panel_geometry;

struct framing_case {
    glm::ivec2 native;
    const char* language;
    std::vector<const char*> open;  // presses before the photo tool
    const char* closes;             // the panel that has to make way, or null
};

std::string case_name(const ::testing::TestParamInfo<framing_case>& info) {
    return testing::layout_case_name(info.param.native, info.param.open, info.param.language);
}

struct photo_panel_layout : testing::running_studio, ::testing::WithParamInterface<framing_case> {
    photo_panel_layout() {
        native = GetParam().native;
        language = GetParam().language;
    }
};

TEST_P(photo_panel_layout, the_controls_cover_no_panel_left_open_and_stay_reachable) {
    const framing_case& c = GetParam();
    for (const char* p : c.open) press(p);
    node& root = *app->hub()->m_ui_root;
    node& photo = *root.find("photo");
    ASSERT_NO_FATAL_FAILURE(testing::open_photo_chooser(*this));
    press("hd_select/plane/low");
    app->frame();
    ASSERT_TRUE(photo.active_in_hierarchy());
    if (c.closes) {
        EXPECT_FALSE(root.find(c.closes)->active_self()) << c.closes << " should have made way";
    }

    const rect_area screen = ui_area_units(root);
    std::vector<std::pair<std::string, rect_area>> beside;
    for (const auto& panel : root.children()) {
        if (panel.get() == &photo || !panel->active_in_hierarchy()) continue;
        const panel_order* order = panel->get<panel_order>();
        if (order && order->layer >= 50) continue;  // dialogs and the debug panel float over everything
        const rect_area a = ui_area_units(*panel);
        seen(*panel, inside(a, screen) ? a : screen, screen, beside);
    }
    if (!c.open.empty() && !c.closes) {
        ASSERT_FALSE(beside.empty()) << "the panels opened before are still shown";
    }
    for (const char* p : {"root/photo", "root/photo/label", "root/rot", "root/close", "root/des"}) {
        node* control = photo.find(p);
        ASSERT_NE(control, nullptr) << p;
        const rect_area a = ui_area_units(*control);
        EXPECT_TRUE(inside(screen, a)) << p << " " << text(a) << " runs off the screen " << text(screen);
        for (const auto& [path, area] : beside)
            EXPECT_FALSE(meets(a, area)) << p << " " << text(a) << " meets " << path << " " << text(area);
    }
    for (const char* p : {"root/photo", "root/rot/value", "root/close"}) {
        node* control = photo.find(p);
        EXPECT_TRUE(is_within(app->ui_events().press_target(ui_area_screen(*control).center()), *control))
            << p << " is covered";
    }
    // The shutter, the roll bar and the messages keep apart from one another too.
    const rect_area shutter = ui_area_units(*photo.find("root/photo")), roll = ui_area_units(*photo.find("root/rot"));
    EXPECT_FALSE(meets(shutter, roll)) << text(shutter) << " " << text(roll);
    EXPECT_GE(ui_area_units(*photo.find("root/rot/value")).w, 40.0f) << "the roll slider is too short to use";
    // The roll still turns the camera from where it landed.
    slide("photo/root/rot/value", 30.0f);
    EXPECT_NE(read("photo/root/rot/readout").find("30"), std::string::npos) << read("photo/root/rot/readout");
}

const char* const light_editor[] = {"tool/light", "Content/List/spot"};

INSTANTIATE_TEST_SUITE_P(
    screens, photo_panel_layout,
    ::testing::Values(framing_case{{1333, 600}, "en", {"tool/cam"}, nullptr},  // the working size
                      framing_case{{1333, 600}, "zh_CN", {"tool/cam"}, nullptr},
                      framing_case{{1920, 1080}, "en", {"tool/cam"}, nullptr},
                      framing_case{{1920, 1080}, "zh_TW", {"tool/cam"}, nullptr},
                      framing_case{{1920, 1080}, "en", {light_editor[0], light_editor[1], "Content/List/careful_pos"}, "careful_pos"},
                      framing_case{{1920, 1080}, "en", {"tool/light", "Content/List/color/color"}, nullptr},
                      framing_case{{2400, 1080}, "en", {"tool/girl"}, nullptr},
                      framing_case{{1080, 2400}, "en", {}, nullptr},  // a tall phone
                      framing_case{{1080, 2400}, "zh_CN", {"tool/cam"}, "cam_panel"}),
    case_name);

}  // namespace
}  // namespace lumetta
