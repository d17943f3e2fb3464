// Scene-description kinds of the lighting panels, the position pad and the light gizmo: ui_light,
// ui_add_light, careful_pos, light_debug_show.
#include "app/component_registry.h"
#include "lighting/careful_pos.h"
#include "lighting/light_debug_show.h"
#include "lighting/ui_add_light.h"
#include "lighting/ui_light.h"
#include "platform/scene/render_components.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

namespace lumetta {

// Adds the four lighting kinds to the registry; each lambda runs when a component of that kind is
// configured.
void register_lighting_components(component_registry& r) {
    // Both references are required, so leaving either out is reported.
    r.add<ui_light>("ui_light", [](ui_light& l, fields& f) {
        f.component_ref("m_color_picker", l.m_color_picker);
        f.component_ref("m_careful_pos", l.m_careful_pos);
    });
    r.add<ui_add_light>("ui_add_light", [](ui_add_light& a, fields& f) {
        f.node_ref("m_light_root", a.m_light_root);
        f.node_ref("m_light_list", a.m_light_list);
        f.component_ref("m_ui_light", a.m_ui_light);
        f.component_ref("m_color_picker", a.m_color_picker);
    });
    r.add<light_debug_show>("light_debug_show", [](light_debug_show& g, fields& f) {
        f.component_ref("m_light", g.m_light);
        f.component_refs("m_circular", g.m_circular);
        f.component_refs("m_lines", g.m_lines);
        // component_refs accepts a missing key silently, so this check is what reports a gizmo
        // authored without circles. m_lines has no such minimum.
        if (g.m_circular.empty()) f.error("m_circular needs at least circle 0");
    });
    // Each reference may be left out, and its field then keeps the value it had. One that is
    // written but does not resolve is still reported.
    r.add<careful_pos>("careful_pos", [](careful_pos& p, fields& f) {
        f.node_ref("m_pointer", p.m_pointer, false);
        f.component_ref("m_show", p.m_show, false);
        f.node_ref("m_target", p.m_target, false);
        f.component_ref("m_height_slider", p.m_height_slider, false);
        f.node_ref("m_area", p.m_area, false);
    });
}

}  // namespace lumetta
