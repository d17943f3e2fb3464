// Scene-description kinds of the lighting panels and the light gizmo: ui_light, ui_add_light,
// light_debug_show. (The position pad is the careful_pos kind of the studio's own kinds.)
#include "app/component_registry.h"
#include "lighting/careful_pos.h"
#include "lighting/light_debug_show.h"
#include "lighting/ui_add_light.h"
#include "lighting/ui_light.h"
#include "platform/scene/render_components.h"
#include "platform/ui/color_picker.h"

namespace lumetta {

void register_lighting_components(component_registry& r) {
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
        if (g.m_circular.empty()) f.error("m_circular needs at least circle 0");
    });
}

}  // namespace lumetta
