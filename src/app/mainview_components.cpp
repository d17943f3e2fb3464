// Scene-description kinds of the main view, the shell panels and the physics components.
#include "app/component_registry.h"
#include "core/slider_label.h"
#include "core/sys.h"
#include "core/ui_cam_rot.h"
#include "core/ui_debug.h"
#include "core/ui_double_select.h"
#include "core/ui_input.h"
#include "core/ui_language.h"
#include "core/ui_main.h"
#include "core/ui_player.h"
#include "core/ui_policy.h"
#include "background/ui_back.h"
#include "persistence/ui_save.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/scene/render_components.h"
#include "platform/ui/joystick.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"

namespace lumetta {

namespace {
// The hub's references to panels of these kinds are written from the panel's side: the hub's own
// kind does not know them. "hub" names the hub node.
template <class T>
void link_hub(fields& f, T* panel, T* sys::*slot) {
    sys* hub = nullptr;
    f.component_ref("hub", hub, false);
    if (hub) hub->*slot = panel;
}
}  // namespace

void register_mainview_components(component_registry& r) {
    // ---- physics ----
    r.add<sphere_collider>("sphere_collider", [](sphere_collider& c, fields& f) {
        f.value("center", c.center);
        f.value("radius_m", c.radius_m);
    });
    r.add<box_collider>("box_collider", [](box_collider& c, fields& f) {
        f.value("center", c.center);
        f.value("size_m", c.size_m);
    });
    r.add<character_controller>("character_controller", [](character_controller& c, fields& f) {
        f.value("radius_m", c.radius_m);
        f.value("height_m", c.height_m);
        f.value("step_offset_m", c.step_offset_m);
        f.value("gravity_m_s2", c.gravity_m_s2);
        f.value("floor_plane", c.floor_plane);
        f.value("floor_y_m", c.floor_y_m);
    });

    // ---- main view ----
    r.add<ui_player>("ui_player", [](ui_player& p, fields& f) {
        f.component_ref("m_player_cam", p.m_player_cam);
        f.value("m_move_speed", p.m_move_speed);
        f.component_ref("m_characterController", p.m_characterController);
        f.component_ref("m_joy", p.m_joy, false);
        // A panel left out makes its tool button do nothing but autosave.
        f.node_ref("m_light", p.m_light_node, false);
        f.node_ref("m_cam", p.m_cam_node, false);
        f.node_ref("m_ui_girl", p.m_ui_girl_node, false);
        f.node_ref("m_ui_add_light", p.m_ui_add_light_node, false);
        f.component_ref("m_ui_save", p.m_ui_save, false);
        f.component_ref("m_ui_back", p.m_ui_back, false);
        f.node_ref("m_hd_select", p.m_hd_select_node, false);
        f.node_ref("m_ui_debug", p.m_ui_debug, false);
        // The look-around surface that hands its taps to this view (its m_ui_player).
        ui_cam_rot* look = nullptr;
        f.component_ref("m_ui_cam_rot", look);
        if (look) look->m_ui_player = &p;
        link_hub<ui_player>(f, &p, &sys::m_ui_player);
    });

    // ---- shell panels ----
    r.add<ui_policy>("ui_policy", [](ui_policy&, fields&) {});
    r.add<ui_main>("ui_main", [](ui_main&, fields&) {});
    r.add<ui_language>("ui_language", [](ui_language& l, fields& f) { f.value("m_id", l.m_id); });
    r.add<ui_debug>("ui_debug", [](ui_debug& d, fields& f) { f.component_ref("m_list", d.m_list, false); });
    r.add<ui_double_select>("ui_double_select", [](ui_double_select& d, fields& f) {
        f.component_ref("m_text", d.m_text);
        link_hub<ui_double_select>(f, &d, &sys::m_double_select);
    });
    r.add<ui_input>("ui_input", [](ui_input& d, fields& f) {
        f.component_ref("m_text", d.m_text);
        link_hub<ui_input>(f, &d, &sys::m_ui_input);
    });
    // The studio's value readout of a slider (the widget kind is "slider").
    r.add<slider_label>("slider_label", [](slider_label& s, fields& f) {
        f.value("m_front", s.m_front);
        f.component_ref("sliderValue", s.sliderValue);
    });
}

}  // namespace lumetta
