// Panels and dialogs over whatever they cover, on the shipped layout: each one is painted opaque, and
// a press anywhere on it reaches it or nothing, never a control of a panel beneath it, nor the
// look-around surface under the whole main view.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/bone_angle.h"
#include "core/sys.h"
#include "core/ui_cam_rot.h"
#include "platform/scene/node.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_event_system.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

bool is_within(const node* n, const node& ancestor) {
    for (; n; n = n->parent())
        if (n == &ancestor) return true;
    return false;
}

bool takes_pointer(const node& n) {
    for (const auto& c : n.components())
        if (c->running() && dynamic_cast<const pointer_handler*>(c.get())) return true;
    return false;
}

// Shown controls in n's subtree that would take a press at p if nothing lay above them.
void controls_at(node& n, glm::vec2 p, std::vector<node*>& out) {
    if (!n.active_in_hierarchy()) return;
    if (takes_pointer(n) && ui_area_screen(n).contains(p)) out.push_back(&n);
    for (const auto& c : n.children()) controls_at(*c, p, out);
}

struct panel_cover : testing::running_studio {
    node& ui_root() { return *app->hub()->m_ui_root; }
    ui_event_system& events() { return app->ui_events(); }

    // The node that paints a panel's surface under its controls: the panel itself, or for one that
    // fills the whole screen (a dialog that dims it, the photo chooser), its plane.
    node* surface_of(node& panel) {
        const rect_area a = ui_area_screen(panel);
        const glm::ivec2 res = app->services().screen.resolution();
        const bool fills_screen = a.w >= static_cast<float>(res.x) - 1.0f && a.h >= static_cast<float>(res.y) - 1.0f;
        return fills_screen ? panel.find("plane") : &panel;
    }
};

TEST_F(panel_cover, no_press_on_a_panel_reaches_the_controls_it_covers) {
    struct row {
        const char* panel;              // the top panel once the presses are done
        std::vector<const char*> open;  // script presses that bring it up
    };
    const row rows[] = {
        {"girl_panel", {"tool/girl"}},
        {"model_panel", {"tool/girl", "Content/List/model"}},
        {"pose_panel", {"tool/girl", "Content/List/poser"}},
        {"face_panel", {"tool/girl", "Content/List/face"}},
        {"back_panel", {"tool/back"}},
        {"back_select", {"tool/back", "Content/List/select"}},
        {"careful_pos", {"tool/back", "Content/List/careful_pos"}},
        {"cam_panel", {"tool/cam"}},
        {"light_list", {"tool/light"}},
        {"light_panel", {"tool/light", "Content/List/spot"}},
        {"color_picker", {"tool/light", "Content/List/spot", "Content/List/color/color"}},
        {"color_picker", {"tool/light", "Content/List/color/color"}},
        {"save_panel", {"tool/save"}},
        {"hd_select", {"tool/photo"}},
        {"debug", {"tool/girl", "tool/debug"}},
    };
    node* look_around = nullptr;
    {
        std::vector<ui_cam_rot*> surfaces;
        ui_root().get_all_in_children(surfaces);
        ASSERT_EQ(surfaces.size(), 1u);
        look_around = &surfaces[0]->owner();
    }
    bone_angle& view_angles = *app->hub()->m_player_cam->owner().get<bone_angle>();
    slider& height = *ui_root().find("main_view/height/value")->get<slider>();

    std::set<node*> at_start;  // the main view and what lies under it
    for (node* panel : events().panels_bottom_first())
        if (panel->active_in_hierarchy()) at_start.insert(panel);

    for (const row& r : rows) {
        std::string opened;
        for (const char* p : r.open) opened += std::string(p) + ", ";
        SCOPED_TRACE(std::string(r.panel) + " after " + opened);
        for (const char* p : r.open) press(p);
        node* top = ui_root().find(r.panel);
        ASSERT_TRUE(top && top->active_in_hierarchy());
        std::vector<node*> stack;
        for (node* panel : events().panels_bottom_first())
            if (panel->active_in_hierarchy()) stack.push_back(panel);
        ASSERT_EQ(stack.back(), top) << "the panel is not on top: " << stack.back()->path();

        node* surface_node = surface_of(*top);
        const image* surface = surface_node ? surface_node->get<image>() : nullptr;
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->color.a, 1.0f) << "the panel lets what it covers show through";

        // Every point of the panel on a grid: the press goes to the panel or to nothing.
        const rect_area a = ui_area_screen(*surface_node);
        std::set<std::string> covered;
        constexpr int steps = 14;
        for (int i = 0; i < steps; ++i)
            for (int j = 0; j < steps; ++j) {
                const glm::vec2 p{a.x + a.w * (i + 0.5f) / steps, a.y + a.h * (j + 0.5f) / steps};
                std::vector<node*> beneath;
                for (node* panel : stack)
                    if (panel != top) controls_at(*panel, p, beneath);
                node* target = events().press_target(p);
                if (target) {
                    EXPECT_TRUE(is_within(target, *top)) << "a press at (" << p.x << ", " << p.y << ") reaches "
                                                         << target->path();
                }
                for (node* n : beneath) covered.insert(n->path());
            }
        EXPECT_TRUE(covered.count(look_around->path())) << "the grid never lay over the main view";

        // A drag on the panel's bare surface, where the look-around lies beneath: the view stays.
        const glm::vec3 angles = view_angles.m_angle;
        const float h = height.value();
        int dragged = 0;
        for (int i = 0; i < steps && dragged < 3; ++i)
            for (int j = 0; j < steps && dragged < 3; ++j) {
                const glm::vec2 p{a.x + a.w * (i + 0.5f) / steps, a.y + a.h * (j + 0.5f) / steps};
                if (events().press_target(p)) continue;
                act("drag", std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.x + 60.0f) + " " +
                                std::to_string(p.y - 40.0f));
                ++dragged;
            }
        EXPECT_EQ(view_angles.m_angle, angles);
        EXPECT_EQ(height.value(), h);
        for (node* panel : events().panels_bottom_first())
            if (!at_start.count(panel)) panel->set_active(false);
        app->frame();
    }
}

}  // namespace
}  // namespace lumetta
