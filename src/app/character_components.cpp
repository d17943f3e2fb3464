// Scene-description kinds of the character and its panels and lists: girl, ui_girl, ui_bone_angle,
// ui_model, ui_poser, ui_face. (The outfit's cloth kinds are with the cloth package's.)
#include "app/component_registry.h"
#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/ui_bone_angle.h"
#include "character/ui_face.h"
#include "character/ui_girl.h"
#include "character/ui_model.h"
#include "character/pose_drag.h"
#include "character/pose_markers.h"
#include "character/ui_pose.h"
#include "character/ui_pose_panel.h"
#include "character/ui_poser.h"
#include "core/bone_angle.h"
#include "platform/ui/button.h"
#include "platform/ui/toggle.h"
#include "platform/scene/render_components.h"
#include "platform/ui/layout.h"

namespace lumetta {

void register_character_components(component_registry& r) {
    // Problems are reported through f.error() without leaving the reader, so one pass can report a
    // missing mesh and a wrong eye count together.
    r.add<girl>("girl", [](girl& g, fields& f) {
        f.component_refs("m_meshs", g.m_meshs);
        // Checked after the references are read, as the list is filled by the line above.
        if (g.m_meshs.empty()) f.error("m_meshs needs at least the reference mesh");
        f.component_ref("m_head", g.m_head);
        f.component_refs("m_eyes", g.m_eyes);
        // Exactly two, and the order matters: right first, then left. The count is checked here,
        // the order is not, so a swapped pair goes unreported.
        if (g.m_eyes.size() != 2) f.error("m_eyes needs the right and the left eye");
        f.value("m_posers", g.m_posers);
        f.resource_text("m_xml_data", g.m_xml_data);
        f.value("m_poser", g.m_poser);
        f.value("m_id", g.m_id);
    });
    // A section whose override is chosen by its panel at run time leaves m_angle out.
    r.add<ui_bone_angle>("ui_bone_angle", [](ui_bone_angle& b, fields& f) { f.component_ref("m_angle", b.m_angle, false); });
    // The limits arrive as text in m_limits_data; nothing is parsed at this point.
    r.add<girl_pose>("girl_pose", [](girl_pose& p, fields& f) { f.resource_text("m_limits", p.m_limits_data); });
    r.add<ui_girl>("ui_girl", [](ui_girl& g, fields& f) {
        f.node_ref("m_poser", g.m_poser);
        f.node_ref("m_face", g.m_face);
        f.node_ref("m_model", g.m_model);
        f.component_ref("m_body", g.m_body);
        f.component_ref("m_head", g.m_head);
        f.component_ref("m_right_eye", g.m_right_eye);
        f.component_ref("m_left_eye", g.m_left_eye);
        // The outfit is the one optional link; the three panels, the head, the body and both eyes
        // must be given.
        f.component_ref("m_outfit", g.m_outfit, false);
    });
    r.add<ui_model>("ui_model", [](ui_model& m, fields& f) {
        f.component_ref("m_ui_girl", m.m_ui_girl);
        f.value("m_models", m.m_models);
    });
    r.add<ui_poser>("ui_poser", [](ui_poser& p, fields& f) { f.node_ref("m_list", p.m_list); });
    r.add<ui_pose>("ui_pose", [](ui_pose& p, fields& f) {
        // The panel, the switch and the tool may each be left out, so code using these members has
        // to expect null.
        f.node_ref("m_panel", p.m_panel, false);
        f.component_ref("m_switch", p.m_switch, false);
        f.component_ref("m_tool", p.m_tool, false);
        f.node_refs("m_covers", p.m_covers);
    });
    r.add<ui_pose_panel>("ui_pose_panel", [](ui_pose_panel& p, fields& f) { f.node_ref("m_poses", p.m_poses, false); });
    // This kind and pose_drag take no fields, but they still need an entry for a scene description
    // to name them.
    r.add<pose_markers>("pose_markers", [](pose_markers&, fields&) {});
    r.add<pose_drag>("pose_drag", [](pose_drag&, fields&) {});
    // Here m_list is a component, whereas ui_poser's m_list is a node.
    r.add<ui_face>("ui_face", [](ui_face& p, fields& f) { f.component_ref("m_list", p.m_list); });
}

}  // namespace lumetta
