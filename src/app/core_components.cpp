// Scene-description kinds of the studio's shared bottom: the angle override, the look-around
// surface and the shell panels (policy, start, language, debug, dialogs, slider readouts).
#include "app/component_registry.h"
#include "app/hub_link.h"
#include "core/bone_angle.h"
#include "core/slider_label.h"
#include "core/sys.h"
#include "core/ui_cam_rot.h"
#include "core/ui_debug.h"
#include "core/ui_double_select.h"
#include "core/ui_input.h"
#include "core/ui_language.h"
#include "core/ui_main.h"
#include "core/ui_policy.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"

namespace lumetta {

void register_core_components(component_registry& r) {
    r.add<bone_angle>("bone_angle", [](bone_angle& b, fields& f) { f.value("m_angle", b.m_angle); });
    r.add<ui_cam_rot>("ui_cam_rot", [](ui_cam_rot& c, fields& f) {
        f.component_ref("m_player_cam", c.m_player_cam);
        f.value("m_angle_speed", c.m_angle_speed);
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
        f.value("m_unit", s.m_unit);
        f.value("m_decimals", s.m_decimals);
        f.component_ref("sliderValue", s.sliderValue);
    });
}

}  // namespace lumetta
