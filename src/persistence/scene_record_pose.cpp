/*
 * Saves and restores hand posing and the outfit switch as record sections. The write functions
 * take the panel's current model or the character panel and add sections only for what differs
 * from an unposed, dressed scene. Because a missing section therefore means "nothing posed" or
 * "dressed", the old state has to be cleared before a record applies, which the two reset
 * functions do. The read functions run twice: in the check pass they only look at the values, in
 * the apply pass they change the hub's current model or the panel. Each pose section captures the
 * model's whole pose, changes its own part and applies it back, so sections add up.
 */
#include "persistence/scene_record_pose.h"

#include <cmath>

#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/ui_girl.h"
#include "core/sys.h"
#include "persistence/ui_save.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/toggle.h"

namespace lumetta {

namespace {
// Null both without a model and for a model that has no girl_pose; callers treat the two alike and
// do nothing.
girl_pose* pose_of(girl* g) { return g ? g->owner().get<girl_pose>() : nullptr; }

// Stops at the first bad field, and fail_at turns its name into a position, so walk.section and
// walk.start must describe the section being read.
bool finite_fields(record_walk& walk, const section_values& v, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (!std::isfinite(v.number(n))) return walk.fail_at(n, "a finite number");
    return true;
}

ui_girl* character_panel(const record_scene& s) { return s.panel.scene().root().get_in_children<ui_girl>(true); }

// A joint named like a section keyword would start that section in a reader that walks field by field.
bool names_a_section(const std::string& name) { return find_record_section(name) != nullptr; }

// In finger order: entry f names the record field for element f of a hand's curls, on writing and
// on reading. Reordering it would move curls to other fingers.
constexpr std::string_view finger_fields[5] = {"thumb", "index", "middle", "ring", "pinky"};

void set_outfit(const record_scene& s, bool on) {
    ui_girl* panel = character_panel(s);
    if (!panel) return;
    // write_outfit reads this flag on the next save, so it has to change together with the figures
    // and the toggle.
    panel->m_outfit_on = on;
    ui_girl::show_outfits(on);
    if (panel->m_outfit) panel->m_outfit->set_on_silently(on);
}
}  // namespace

void clear_hand_posing(girl* model) {
    if (girl_pose* p = pose_of(model)) p->reset_all();
}

void reset_posing_and_outfit(const record_scene& s, girl* current) {
    clear_hand_posing(current);
    // The outfit section is written only when undressed, so a record without one must find the
    // figures dressed.
    if (const ui_girl* panel = character_panel(s); panel && !panel->m_outfit_on) set_outfit(s, true);
}

// ---- pose_joint ----

bool write_pose_joints(const record_scene& s, std::vector<section_values>& out, std::string&) {
    girl* g = s.panel.get_girl();
    const girl_pose* p = pose_of(g);
    if (!p) return true;
    for (const auto& [name, angles] : p->capture().joints) {
        if (names_a_section(name)) {
            // Only this joint's edit is lost; the log says so and the rest of the scene is still
            // saved.
            s.panel.scene().log().error("record: the edit of joint '" + name + "' is left out, its name is a section keyword");
            continue;
        }
        // The reference holds only until the next emplace_back, which may move the vector's
        // storage, so the values are set right away.
        section_values& v = out.emplace_back(*find_record_section("pose_joint"));
        v.set("name", name);
        v.set("x", angles.x);
        v.set("y", angles.y);
        v.set("z", angles.z);
    }
    return true;
}

bool read_pose_joint(record_walk& walk, const section_values& v) {
    if (!finite_fields(walk, v, {"x", "y", "z"})) return false;
    if (!walk.apply) return true;
    girl* g = walk.scene.hub.m_girl;
    girl_pose* p = pose_of(g);
    if (!p) return true;
    const std::string& name = v.text("name");
    // A joint the model lacks is skipped, not failed, so a record made with another model still
    // loads.
    if (!p->has_joint(name)) {
        walk.scene.hub.scene().log().info("record: model '" + g->owner().name() + "' has no joint '" + name +
                                          "', its edit skipped");
        return true;
    }
    // Starting from the captured pose keeps the joints earlier sections set: after one for joint
    // A, the section for joint B captures A's angles and adds its own. A joint named twice keeps
    // the later angles.
    pose_state state = p->capture();
    state.joints[name] = {v.number("x"), v.number("y"), v.number("z")};
    p->apply(state);
    return true;
}

// ---- pose_hand ----

bool write_pose_hands(const record_scene& s, std::vector<section_values>& out, std::string&) {
    const girl_pose* p = pose_of(s.panel.get_girl());
    if (!p) return true;
    for (int side = 0; side < 2; ++side) {
        const auto& hand = p->capture().hands[side];
        if (!hand) continue;
        section_values& v = out.emplace_back(*find_record_section("pose_hand"));
        v.set("side", side);
        for (int f = 0; f < 5; ++f) v.set(finger_fields[f], (*hand)[static_cast<std::size_t>(f)]);
    }
    return true;
}

bool read_pose_hand(record_walk& walk, const section_values& v) {
    if (!finite_fields(walk, v, {"thumb", "index", "middle", "ring", "pinky"})) return false;
    if (!walk.apply) return true;
    girl_pose* p = pose_of(walk.scene.hub.m_girl);
    if (!p) return true;
    pose_state state = p->capture();
    finger_curls curls{};
    for (int f = 0; f < 5; ++f) curls[static_cast<std::size_t>(f)] = v.number(finger_fields[f]);
    // The table limits side to 0 or 1, and read_record_section has refused anything else, so the
    // index fits the two hands.
    state.hands[v.integer("side")] = curls;
    p->apply(state);
    return true;
}

// ---- pose_hips ----

bool write_pose_hips(const record_scene& s, std::vector<section_values>& out, std::string&) {
    const girl_pose* p = pose_of(s.panel.get_girl());
    // An offset of exactly zero needs no section, as the model is unposed before a record applies.
    if (!p || p->capture().hips_offset == glm::vec3(0.0f)) return true;
    const glm::vec3 o = p->capture().hips_offset;
    section_values& v = out.emplace_back(*find_record_section("pose_hips"));
    v.set("x", o.x);
    v.set("y", o.y);
    v.set("z", o.z);
    return true;
}

bool read_pose_hips(record_walk& walk, const section_values& v) {
    if (!finite_fields(walk, v, {"x", "y", "z"})) return false;
    if (!walk.apply) return true;
    girl_pose* p = pose_of(walk.scene.hub.m_girl);
    if (!p) return true;
    pose_state state = p->capture();
    state.hips_offset = {v.number("x"), v.number("y"), v.number("z")};
    p->apply(state);
    return true;
}

// ---- outfit ----

bool write_outfit(const record_scene& s, std::vector<section_values>& out, std::string&) {
    const ui_girl* panel = character_panel(s);
    if (!panel || panel->m_outfit_on) return true;  // dressed is how every scene starts
    out.emplace_back(*find_record_section("outfit")).set("on", false);
    return true;
}

bool read_outfit(record_walk& walk, const section_values& v) {
    if (!walk.apply) return true;
    set_outfit(walk.scene, v.flag("on"));
    return true;
}

}  // namespace lumetta
