// The scene record's sections: the table of their fields and, for each, how the scene is written
// into its values and how values are checked against the scene and applied.
#include "persistence/scene_record_layout.h"

#include <array>

#include "character/girl.h"
#include "core/bone_angle.h"
#include "core/post_effect_table.h"
#include "core/sys.h"
#include "core/text_forms.h"
#include "core/ui_cam_rot.h"
#include "persistence/scene_record_pose.h"
#include "persistence/ui_save.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

using form = field_form;

// ---------------------------------------------------------------------------------------------
// ver, model
// ---------------------------------------------------------------------------------------------

bool write_version(const record_scene& s, std::vector<section_values>& out, std::string&) {
    // The version comes from the save panel. It decides which fields the later sections carry, so
    // this section has to stand ahead of them.
    section_values& v = out.emplace_back(*find_record_section("ver"));
    v.set("version", s.panel.version());
    return true;
}

bool read_version(record_walk& walk, const section_values& v) {
    // Set in the check pass as well as the apply pass, since each starts afresh at 102. Field
    // positions depend on it: "back" has five fields in version 102 but four in 101, where blur is
    // left out.
    walk.version = v.integer("version");
    return true;
}

// Finds the model the record asks for without changing the hub, which the check pass may not do.
// Null entries in the list are passed over, and of two models with the same name the first is
// taken.
girl* model_named(sys& hub, const std::string& name, girl* current) {
    for (girl* g : hub.m_girls)
        if (g && g->owner().name() == name) return g;
    return current;  // a name that matches nothing keeps the current model
}

bool write_model(const record_scene& s, std::vector<section_values>& out, std::string&) {
    // Needs a current model: its node's name is the value that model_named compares when the
    // record is read.
    out.emplace_back(*find_record_section("model")).set("name", s.panel.get_girl()->owner().name());
    return true;
}

// The name is a field of the section, so a model named like a keyword can't start a section.
bool read_model(record_walk& walk, const section_values& v) {
    // In the apply pass the hub switches first and only then is posing cleared, so the clearing
    // reaches the model the hub now holds. The pose sections that follow in the record then build
    // on an unposed model.
    if (walk.apply) {
        walk.scene.hub.set_model(v.text("name"));
        clear_hand_posing(walk.scene.hub.m_girl);
    }
    // Both passes keep track of the chosen model here. In the check pass the hub still shows the
    // old one, so read_girl would otherwise test the wrong model: with A shown and a record naming
    // B, it is B that must have the overrides.
    walk.current = model_named(walk.scene.hub, v.text("name"), walk.current);
    return true;
}

// ---------------------------------------------------------------------------------------------
// light: one section a light, below the light root
// ---------------------------------------------------------------------------------------------

bool write_lights(const record_scene& s, std::vector<section_values>& out, std::string& error) {
    // No light root means no light sections, which is not an error.
    if (!s.panel.m_lights) return true;
    for (const auto& child : s.panel.m_lights->children()) {
        if (child->destroy_pending()) continue;  // already removed in this frame
        const light* l = child->get<light>();
        const bone_angle* ba = child->get<bone_angle>();
        // One child without a light or an angle override refuses the whole write, with its name in
        // the message, so a light is not dropped from a saved scene unnoticed.
        if (!l || !ba) {
            error = "light root child '" + child->name() + "' has no light or no angle override";
            return false;
        }
        // Everything is read from the child directly below the light root. Its position is local
        // to that root, and its angles come from the override, not from the node's rotation;
        // read_light puts both back in the same places.
        section_values& v = out.emplace_back(*find_record_section("light"));
        v.set("type", static_cast<int>(l->type));
        v.set("intensity", l->intensity);
        v.set("color", l->color);
        v.set("shadows", static_cast<int>(l->shadows));
        v.set("shadow_strength", l->shadow_strength);
        v.set("range", l->range_m);
        v.set("spot_angle", l->spot_angle_deg);
        v.set("inner_spot_angle", l->inner_spot_angle_deg);
        v.set("position", child->local_position());
        v.set("angles", ba->m_angle);
    }
    return true;
}

bool read_light(record_walk& walk, const section_values& v) {
    sys& hub = walk.scene.hub;
    // The first lights up to the cap load; the rest are left out (a record is never refused for it).
    if (++walk.lights > sys::max_lights) {
        // Returning true lets the walk go on to the next section. The count starts afresh in each
        // pass, so three lights past the cap give 3 in the check and 3 again in the apply pass.
        ++walk.lights_left_out;
        return true;
    }
    // read_record_section has already limited the type to 0, 1 or 2, which is what makes it fit as
    // an index below.
    const int type = v.integer("type");
    if (!walk.apply) {
        // The template list has its own order: type 0 uses template 1, type 1 uses template 2 and
        // type 2 uses template 0. The check looks at the template because it may not create a
        // light.
        static constexpr int template_for_type[] = {1, 2, 0};
        const int t = template_for_type[type];
        // A template list that is too short gives null and fails the check like an empty slot
        // does.
        node* tmpl = static_cast<std::size_t>(t) < hub.m_t_lights.size() ? hub.m_t_lights[t] : nullptr;
        if (!tmpl || !tmpl->get_in_children<light>(true) || !tmpl->get<bone_angle>())
            return walk.fail_at("type", "a light type whose template carries a light and an angle override");
        return true;
    }
    // The apply pass creates the light through the hub and then overwrites its settings with the
    // record's. It can still fail here, after earlier sections have changed the scene.
    light* l = hub.add_light_by_type_number(type);
    if (!l) return walk.fail_at("type", "a light type the hub can create");
    l->intensity = v.number("intensity");
    l->color = v.color("color");
    l->shadows = static_cast<shadow_mode>(v.integer("shadows"));
    l->shadow_strength = v.number("shadow_strength");
    l->range_m = v.number("range");
    l->spot_angle_deg = v.number("spot_angle");
    l->inner_spot_angle_deg = v.number("inner_spot_angle");
    // The light may sit below the cloned node; position and angles go on the clone.
    node* top = &l->owner();
    while (top->parent() && top->parent() != hub.m_light_root) top = top->parent();
    // The climb ends at the node whose parent is the light root, the same level write_lights reads
    // its children from. Setting the position on a light deeper down would move it inside its
    // clone, and the next save would not see it.
    top->set_local_position(v.vector("position"));
    if (auto* ba = top->get<bone_angle>()) ba->m_angle = v.vector("angles");
    return true;
}

// ---------------------------------------------------------------------------------------------
// girl: the current model's angle overrides and pose
// ---------------------------------------------------------------------------------------------

struct girl_override {
    // A pair of field names from the "girl" section: the override's switch and its angles.
    const char* on_field;
    const char* angle_field;
};
// Entry k belongs to element k of overrides_of: body, head, then eye 0 as the right eye and eye 1
// as the left. Changing the order in one place only would swap angles between parts.
constexpr girl_override girl_overrides[] = {
    {"body_on", "body"}, {"head_on", "head"}, {"right_eye_on", "right_eye"}, {"left_eye_on", "left_eye"}};

// The four overrides in the record's order, or all null when the model lacks one.
std::array<bone_angle*, 4> overrides_of(girl* g) {
    // It is all four or none, so callers need to test only the first entry. Eyes beyond the second
    // are ignored.
    if (!g || !g->body() || !g->m_head || g->m_eyes.size() < 2 || !g->m_eyes[0] || !g->m_eyes[1]) return {};
    return {g->body(), g->m_head, g->m_eyes[0], g->m_eyes[1]};
}

bool write_girl(const record_scene& s, std::vector<section_values>& out, std::string& error) {
    girl* g = s.panel.get_girl();
    const auto overrides = overrides_of(g);
    // The first mesh is not used in this section; write_face reads its blend-shape weights, and
    // the test here covers that need.
    if (!overrides[0] || g->m_meshs.empty() || !g->m_meshs[0]) {
        error = "model '" + g->owner().name() + "' lacks its body override, head, eyes or first mesh";
        return false;
    }
    section_values& v = out.emplace_back(*find_record_section("girl"));
    for (std::size_t k = 0; k < overrides.size(); ++k) {
        // The switch and the angles are saved separately, so an override that is off still keeps
        // its angles through a save and load.
        v.set(girl_overrides[k].on_field, overrides[k]->enabled());
        v.set(girl_overrides[k].angle_field, overrides[k]->m_angle);
    }
    v.set("pose", g->m_poser);
    return true;
}

bool read_girl(record_walk& walk, const section_values& v) {
    // The test is on walk.current, the model the record has chosen, because in the check pass the
    // hub may still hold another.
    if (!overrides_of(walk.current)[0]) return walk.fail("a current model with body, head and two eye overrides");
    if (!walk.apply) return true;
    girl* g = walk.scene.hub.m_girl;
    const auto overrides = overrides_of(g);
    for (std::size_t k = 0; k < overrides.size(); ++k) {
        overrides[k]->set_enabled(v.flag(girl_overrides[k].on_field));
        overrides[k]->m_angle = v.vector(girl_overrides[k].angle_field);
    }
    // The pose is applied by name after the overrides are in place. Edits made by hand are not
    // part of it; they come from the pose sections, which the writer puts later in the record.
    g->poser(v.text("pose"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// cam: the player camera's height and field of view, the ambient colour, the five effects
// ---------------------------------------------------------------------------------------------

post_profile* full_profile(sys& hub) {
    // Gives the profile only when the volume exists and has every effect in the table; otherwise
    // null. Callers can then read and write each effect without testing for it again.
    post_profile* p = hub.m_volume ? &hub.m_volume->profile : nullptr;
    if (!p) return nullptr;
    for (const post_effect& effect : post_effects())
        if (!effect.present(*p)) return nullptr;
    return p;
}

// The camera's height and field of view and the ambient colour, then every effect's switch and
// parameters in the effect table's order.
std::vector<record_field> cam_fields() {
    // The cam section's layout grows out of the effect table, and write_cam and read_cam loop over
    // that same table, so the three stay in step. A new effect or parameter lengthens the section
    // for every version, because none of these fields is tied to one. The fields hold string
    // views, so the effect table's texts must outlive the section table.
    std::vector<record_field> fields = {{"height", form::number, "the camera height"},
                                        {"fov", form::number, "the field of view"},
                                        {"ambient", form::color, "the ambient colour"}};
    for (const post_effect& effect : post_effects()) {
        fields.push_back({effect.record, form::flag, effect.words});
        for (const effect_param& param : effect.params)
            fields.push_back({param.record, param.is_color() ? form::color : form::number, param.words});
    }
    return fields;
}

bool write_cam(const record_scene& s, std::vector<section_values>& out, std::string& error) {
    camera* cam = s.hub.m_player_cam;
    post_profile* p = full_profile(s.hub);
    if (!cam || !p) {
        error = "no player camera, or the profile lacks one of the five effects";
        return false;
    }
    section_values& v = out.emplace_back(*find_record_section("cam"));
    // Only the height is taken here; the camera's full place in its rig is saved by the pre_player
    // section.
    v.set("height", cam->owner().local_position().y);
    v.set("fov", cam->fov_deg);
    v.set("ambient", s.panel.scene().ambient_color);
    for (const post_effect& effect : post_effects()) {
        // active gives a pointer to the effect's switch inside the profile, so it is read through
        // here and written through in read_cam.
        v.set(effect.record, *effect.active(*p));
        for (const effect_param& param : effect.params) {
            // The value's type must match the form cam_fields chose by the same is_color test: a
            // vec4 for a colour, a float for the rest. text_of would throw on a mismatch.
            if (param.is_color()) v.set(param.record, param.get_color(*p));
            else v.set(param.record, param.get(*p));
        }
    }
    return true;
}

bool read_cam(record_walk& walk, const section_values& v) {
    sys& hub = walk.scene.hub;
    post_profile* p = full_profile(hub);
    // Both passes make this test, so the camera and profile can be used freely in the apply pass.
    if (!hub.m_player_cam || !p) return walk.fail("a camera and a profile with all five effects for the cam section");
    if (!walk.apply) return true;
    node& cam = hub.m_player_cam->owner();
    // Only y changes; x and z stay as they are until the pre_player section sets the whole
    // position.
    glm::vec3 position = cam.local_position();
    position.y = v.number("height");
    cam.set_local_position(position);
    // The record carries the field of view twice. In the writer's order pre_player comes after
    // cam, so its value is the one that stays.
    hub.m_player_cam->fov_deg = v.number("fov");
    hub.scene().ambient_color = v.color("ambient");
    for (const post_effect& effect : post_effects()) {
        *effect.active(*p) = v.flag(effect.record);
        for (const effect_param& param : effect.params) {
            if (param.is_color()) param.set_color(*p, v.color(param.record));
            else param.set(*p, v.number(param.record));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// back: the background root and the shown backdrop
// ---------------------------------------------------------------------------------------------

bool write_back(const record_scene& s, std::vector<section_values>& out, std::string& error) {
    node* back = s.panel.m_back;
    const bone_angle* angle = back ? back->get<bone_angle>() : nullptr;
    // Covers a missing root as well as a root without the override, since angle is null in both
    // cases.
    if (!angle) {
        error = "the background root is missing or has no angle override";
        return false;
    }
    // The first active child counts as the shown backdrop. With none active the name stays empty
    // and is written as an empty field.
    std::string shown;
    for (const auto& child : back->children())
        if (child->active_self()) {
            shown = child->name();
            break;
        }
    section_values& v = out.emplace_back(*find_record_section("back"));
    v.set("backdrop", shown);
    // Position and scale are local to the root's parent, and read_back sets them in the same
    // space. The angles come from the override.
    v.set("position", back->local_position());
    v.set("angles", angle->m_angle);
    v.set("scale", back->local_scale());
    v.set("blur", s.hub.get_blur_back());
    return true;
}

bool read_back(record_walk& walk, const section_values& v) {
    node* back = walk.scene.panel.m_back;
    // Tested in both passes, before the backdrop changes, so a scene without the override fails
    // with nothing in this section applied.
    if (!back || !back->get<bone_angle>()) return walk.fail("a background root with an angle override for the back section");
    if (!walk.apply) return true;
    sys& hub = walk.scene.hub;
    hub.show_back(v.text("backdrop"));
    back->set_local_position(v.vector("position"));
    back->get<bone_angle>()->m_angle = v.vector("angles");
    back->set_local_scale(v.vector("scale"));
    // Blur is unset when the record's version is 101, because the read skips the field. Without
    // this test number("blur") would ask for a float where at() gives an int and throw; with it,
    // the scene keeps the blur it has.
    if (v.has("blur")) {
        hub.scene().log().info("blur " + format_float(v.number("blur")));
        hub.blur_back(v.number("blur"));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// face: one section a blend-shape weight above 1 on the current model's reference mesh
// ---------------------------------------------------------------------------------------------

bool write_face(const record_scene& s, std::vector<section_values>& out, std::string&) {
    // Needs a current model with a first mesh, which write_girl tests earlier in the section
    // order.
    const skinned_mesh* ref = s.panel.get_girl()->m_meshs[0];
    for (int id = 0; id < ref->blend_shape_count(); ++id) {
        const float w = ref->weight(id);
        // Weights of 1 or less are not written: 1.0 gives no section and 1.5 gives one. This keeps
        // a record from carrying a section for every shape at rest.
        if (w <= 1.0f) continue;
        section_values& v = out.emplace_back(*find_record_section("face"));
        v.set("index", id);
        v.set("weight", w);
    }
    return true;
}

bool read_face(record_walk& walk, const section_values& v) {
    // The weight goes to the model the hub holds at this moment, so the model section has to be
    // applied before any face section. The check pass changes nothing and lets the section
    // through.
    if (walk.apply && walk.scene.hub.m_girl) walk.scene.hub.m_girl->set_blend(v.integer("index"), v.number("weight"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// pre_player: the camera rig, the camera's angles, field of view and place in the rig
// ---------------------------------------------------------------------------------------------

bool write_player(const record_scene& s, std::vector<section_values>& out, std::string& error) {
    // Needs the player camera to exist, which write_cam tests earlier in the section order.
    camera* cam = s.hub.m_player_cam;
    const bone_angle* angle = cam->owner().get<bone_angle>();
    node* rig = cam->owner().parent();
    if (!angle || !rig) {
        error = "the player camera has no angle override or no rig";
        return false;
    }
    section_values& v = out.emplace_back(*find_record_section("pre_player"));
    // The rig is saved in world space and the camera in the rig's local space, so the two together
    // fix where the camera stands.
    v.set("rig_position", rig->world_position());
    v.set("angles", angle->m_angle);
    v.set("fov", cam->fov_deg);
    v.set("camera_position", cam->owner().local_position());
    return true;
}

bool read_player(record_walk& walk, const section_values& v) {
    sys& hub = walk.scene.hub;
    bone_angle* angle = hub.m_player_cam ? hub.m_player_cam->owner().get<bone_angle>() : nullptr;
    // The angle pointer is null both without a camera and without an override, so testing it first
    // also protects the call on the camera after it.
    if (!angle || !hub.m_player_cam->owner().parent())
        return walk.fail("a player camera with an angle override inside a rig for the pre_player section");
    if (!walk.apply) return true;
    node& cam = hub.m_player_cam->owner();
    cam.parent()->set_world_position(v.vector("rig_position"));
    angle->m_angle = v.vector("angles");
    // The look-around drag starts from the loaded angles, not from where the last drag left off.
    if (ui_cam_rot* look = walk.scene.panel.m_ui_cam_rot) {
        // Both values are set: leaving either at its old angle would let the next drag work from a
        // view that is no longer shown.
        look->m_old_cam_angle = v.vector("angles");
        look->m_cam_angle = v.vector("angles");
    }
    hub.m_player_cam->fov_deg = v.number("fov");
    // This replaces the whole local position, including the height the cam section set, which is
    // the y of the same position.
    cam.set_local_position(v.vector("camera_position"));
    return true;
}

}  // namespace

// The one table behind writing, checking and reading. Its order is the order of the record, and it
// matters: "ver" comes first because it sets which fields follow, "model" comes before the
// sections that act on the current model, and "pre_player" comes after "cam" so its camera values
// win.
const std::vector<record_section>& scene_record_sections() {
    // Built on the first call and constant afterwards, so pointers to its sections, such as those
    // find_record_section returns and section_values keeps, stay valid. Each entry gives the
    // keyword, the fields, the blank_before switch, then the write and read functions. cam_fields
    // runs while the table is being built and so must not ask for a section itself.
    static const std::vector<record_section> table = {
        {"ver", {{"version", form::integer, "a record version"}}, false, write_version, read_version},
        {"model", {{"name", form::text, "a model name"}}, false, write_model, read_model},
        {"light",
         {{"type", form::integer, "a light type", 0, 2, "a light type 0, 1 or 2"},
          {"intensity", form::number, "the light intensity"},
          {"color", form::color, "the light colour"},
          {"shadows", form::integer, "a shadow mode", 0, 2, "a shadow mode 0, 1 or 2"},
          {"shadow_strength", form::number, "the shadow strength"},
          {"range", form::number, "the light range"},
          {"spot_angle", form::number, "the spot angle"},
          {"inner_spot_angle", form::number, "the inner spot angle"},
          {"position", form::vector, "the light position"},
          {"angles", form::vector, "the light angles"}},
         false, write_lights, read_light},
        {"girl",
         {{"body_on", form::flag, "the body override flag"},
          {"body", form::vector, "the body angles"},
          {"head_on", form::flag, "the head override flag"},
          {"head", form::vector, "the head angles"},
          {"right_eye_on", form::flag, "the right eye override flag"},
          {"right_eye", form::vector, "the right eye angles"},
          {"left_eye_on", form::flag, "the left eye override flag"},
          {"left_eye", form::vector, "the left eye angles"},
          {"pose", form::text, "a pose name"}},
         false, write_girl, read_girl},
        {"cam", cam_fields(),
         false, write_cam, read_cam},
        {"back",
         {{"backdrop", form::text, "a backdrop name"},
          {"position", form::vector, "the background position"},
          {"angles", form::vector, "the background angles"},
          {"scale", form::vector, "the background scale"},
          // Version 101 records had no blur; a 101 record that carries one has it skipped.
          {"blur", form::number, "the backdrop blur", std::nullopt, std::nullopt, {}, 102}},
         false, write_back, read_back},
        {"face",
         {{"index", form::integer, "a blend-shape index"}, {"weight", form::number, "a blend-shape weight"}},
         true, write_face, read_face},
        // What was posed by hand, on the current model, and the outfit switch: written only when
        // there is something, every field a name that is never a keyword or a number.
        {"pose_joint",
         {{"name", form::text, "a joint name"},
          {"x", form::number, "the joint's x angle"},
          {"y", form::number, "the joint's y angle"},
          {"z", form::number, "the joint's z angle"}},
         false, write_pose_joints, read_pose_joint},
        {"pose_hand",
         {{"side", form::integer, "a hand side", 0, 1, "a hand side 0 (left) or 1 (right)"},
          {"thumb", form::number, "the thumb's curl"},
          {"index", form::number, "the index finger's curl"},
          {"middle", form::number, "the middle finger's curl"},
          {"ring", form::number, "the ring finger's curl"},
          {"pinky", form::number, "the little finger's curl"}},
         false, write_pose_hands, read_pose_hand},
        {"pose_hips",
         {{"x", form::number, "the hips offset x"},
          {"y", form::number, "the hips offset y"},
          {"z", form::number, "the hips offset z"}},
         false, write_pose_hips, read_pose_hips},
        {"outfit", {{"on", form::flag, "the outfit switch"}}, false, write_outfit, read_outfit},
        {"pre_player",
         {{"rig_position", form::vector, "the camera rig position"},
          {"angles", form::vector, "the camera angles"},
          {"fov", form::number, "the field of view"},
          {"camera_position", form::vector, "the camera position in the rig"}},
         false, write_player, read_player},
    };
    return table;
}

}  // namespace lumetta
