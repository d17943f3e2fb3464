// Scene-description kinds of the character panels and lists: ui_girl, ui_bone_angle, ui_model,
// ui_poser, ui_face. (The save panel is the ui_save kind of the studio's own kinds.)
#include "app/component_registry.h"
#include "character/bone_angle.h"
#include "character/ui_bone_angle.h"
#include "character/ui_face.h"
#include "character/ui_girl.h"
#include "character/ui_model.h"
#include "character/ui_poser.h"
#include "platform/ui/layout.h"

namespace lumetta {

void register_panel_components(component_registry& r) {
    // A section whose override is chosen by its panel at run time leaves m_angle out.
    r.add<ui_bone_angle>("ui_bone_angle", [](ui_bone_angle& b, fields& f) { f.component_ref("m_angle", b.m_angle, false); });
    r.add<ui_girl>("ui_girl", [](ui_girl& g, fields& f) {
        f.node_ref("m_poser", g.m_poser);
        f.node_ref("m_face", g.m_face);
        f.node_ref("m_model", g.m_model);
        f.component_ref("m_body", g.m_body);
        f.component_ref("m_head", g.m_head);
        f.component_ref("m_right_eye", g.m_right_eye);
        f.component_ref("m_left_eye", g.m_left_eye);
    });
    r.add<ui_model>("ui_model", [](ui_model& m, fields& f) {
        f.component_ref("m_ui_girl", m.m_ui_girl);
        f.value("m_models", m.m_models);
    });
    r.add<ui_poser>("ui_poser", [](ui_poser& p, fields& f) { f.node_ref("m_list", p.m_list); });
    r.add<ui_face>("ui_face", [](ui_face& p, fields& f) { f.component_ref("m_list", p.m_list); });
}

}  // namespace lumetta
