/*
 * Connects the panel's sliders and buttons to the current model's pose and copies that pose back
 * into the controls. Controls are found by node path, and their callbacks look up the pose mode
 * and the pose again when they fire, so they act on the model current at that moment. The pose is
 * the one source of the shown values: a callback changes it, and the next pass of show_values
 * reads it back. The selected joint's name lives in the pose mode component, so edits to a single
 * joint need both components.
 */
#include "character/ui_pose_panel.h"

#include <cstdio>

#include "character/girl_pose.h"
#include "character/hand_shape.h"
#include "character/ui_pose.h"
#include "core/sys.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

namespace lumetta {

namespace {
// The order matches glm's component index: axes[1] names the "Y" slider, and e[1] is the angle it
// edits.
const char* const axes[3] = {"X", "Y", "Z"};
constexpr std::int32_t no_joint_text = 11320;  // "Tap a joint on the figure"

// Side 0 is left here, in the index into a capture's hands and in the casts to hand_side, so the
// three must keep the same order.
std::string hand_prefix(int side) { return side == 0 ? "_L" : "_R"; }

// The joint as a person names it, in the studio's language: "Left upper arm", "左上臂",
// "Right index finger (tip)". A name outside the skeleton's pattern is shown as it stands.
std::string display_name(const std::string& joint) {
    static const std::pair<const char*, std::int32_t> parts[] = {
        {"hips", 11330}, {"spine", 11331}, {"chest", 11332}, {"neck", 11333}, {"head", 11334}, {"jaw", 11335},
        {"eye", 11336}, {"shoulder", 11337}, {"upper_arm", 11338}, {"lower_arm", 11339}, {"hand", 11340},
        {"thigh", 11341}, {"shin", 11342}, {"foot", 11343}, {"toe", 11344}, {"thumb", 11345}, {"index", 11346},
        {"middle", 11347}, {"ring", 11348}, {"pinky", 11349}};
    const sys* hub = sys::_instance;
    if (!hub) return joint;
    std::string rest = joint;
    std::int32_t side = 0, segment = 0;
    // The side is the outermost suffix, so it comes off before the segment. "index_2_L" gives side
    // 11350, then segment 11353, and leaves "index", which is part 11346. The size test keeps a
    // bare "_L" from shrinking to nothing.
    if (rest.size() > 2 && (rest.ends_with("_L") || rest.ends_with("_R"))) {
        side = rest.back() == 'L' ? 11350 : 11351;
        rest.resize(rest.size() - 2);
    }
    if (rest.size() > 2 && (rest.ends_with("_1") || rest.ends_with("_2"))) {
        segment = rest.back() == '1' ? 11352 : 11353;
        rest.resize(rest.size() - 2);
    }
    std::int32_t part = 0;
    for (const auto& [name, id] : parts)
        if (rest == name) part = id;
    // Returns the untouched argument, not the shortened rest, so an unknown name keeps its
    // suffixes.
    if (!part) return joint;
    // English words are joined with spaces and the first letter is capitalised; the Chinese texts
    // run together.
    const bool spaced = hub->m_Language_id == e_Language::en;
    std::string out = side ? hub->get_language(side) : std::string();
    if (!out.empty() && spaced) out += " ";
    out += hub->get_language(part);
    if (segment) out += (spaced ? " " : "") + hub->get_language(segment);
    if (spaced && !out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}
}  // namespace

// Searched from the scene root on each call instead of being kept, so there is no stored pointer
// to remap. The result can be null, and callers check it.
ui_pose* ui_pose_panel::mode() const { return scene().root().get_in_children<ui_pose>(true); }

girl_pose* ui_pose_panel::pose() const {
    const ui_pose* m = mode();
    return m ? m->current_pose() : nullptr;
}

// The values are filled in after binding, so the panel shows the pose at once instead of whatever
// the sliders held before.
void ui_pose_panel::on_enable() {
    bind_all();
    show_values();
}

void ui_pose_panel::update() { show_values(); }

// A control that is not there is logged and skipped, and the others are still bound.
void ui_pose_panel::bind_all() {
    const auto find = [this](const std::string& path) -> node* {
        node* n = owner().find(path);
        if (!n) scene().log().error("pose panel: no control at " + path);
        return n;
    };
    const auto on_button = [&](const std::string& path, std::function<void()> fn) {
        if (node* n = find(path)) bind_button(n->get<button>(), std::move(fn));
    };
    for (int axis = 0; axis < 3; ++axis) {
        node* n = find(std::string("Content/List/angles/") + axes[axis]);
        if (!n) continue;
        // The joint is turned by all three angles together, so the other two are read back first.
        // With angles (10, 20, 30), dragging Y to 45 writes (10, 45, 30).
        bind_slider(n->get<slider>(), std::nullopt, 0.0f, [this, axis](float v) {
            ui_pose* m = mode();
            girl_pose* p = pose();
            if (!m || !p || m->m_selected.empty()) return;
            glm::vec3 e = p->joint_angles(m->m_selected);
            e[axis] = v;
            p->turn(m->m_selected, e);
        });
    }
    on_button("close", [this] { owner().set_active(false); });
    on_button("Content/List/start/presets", [this] {
        if (!m_poses) return;
        if (m_poses->active_self()) m_poses->set_active(false);  // shown again: on top, rebuilt
        m_poses->set_active(true);
    });
    on_button("Content/List/joint_tools/reset_joint", [this] {
        if (ui_pose* m = mode(); m && pose() && !m->m_selected.empty()) pose()->reset_joint(m->m_selected);
    });
    on_button("Content/List/joint_tools/reset_all", [this] {
        if (girl_pose* p = pose()) p->reset_all();
    });
    const std::pair<const char*, mirror_mode> mirrors[] = {
        {"left_to_right", mirror_mode::left_to_right}, {"right_to_left", mirror_mode::right_to_left}, {"flip", mirror_mode::flip}};
    for (const auto& [name, m] : mirrors)
        on_button(std::string("Content/List/mirror/") + name, [this, mode = m] {
            if (girl_pose* p = pose()) p->mirror(mode);
        });
    for (int side = 0; side < 2; ++side) {
        for (const auto& preset : hand_shape::preset_names())
            on_button("Content/List/hand" + hand_prefix(side) + "/" + preset, [this, side, preset] {
                if (girl_pose* p = pose()) p->set_hand_preset(static_cast<hand_side>(side), preset);
            });
        for (int f = 0; f < 5; ++f) {
            node* n = find("Content/List/curl" + hand_prefix(side) + "_" + hand_shape::finger_name(f) + "/value");
            if (!n) continue;
            bind_slider(n->get<slider>(), std::nullopt, 0.0f, [this, side, f](float v) {
                girl_pose* p = pose();
                if (!p) return;
                const auto& hand = p->capture().hands[side];
                // set_hand takes five curls at once, so the four that are not dragged come from
                // the hand's present curls, or from "relaxed" when the hand holds none.
                finger_curls c = hand ? *hand : *hand_shape::preset("relaxed");
                c[static_cast<std::size_t>(f)] = v;
                p->set_hand(static_cast<hand_side>(side), c);
            });
        }
    }
}

// Absent controls are passed over silently here, since bind_all has already logged them and this
// runs every frame.
void ui_pose_panel::show_values() {
    const ui_pose* m = mode();
    girl_pose* p = pose();
    if (!m || !p) return;
    // The selected name outlives a model switch, so it also has to exist on the model that is
    // current now. Otherwise the panel shows the prompt text and zero angles.
    const bool selected = !m->m_selected.empty() && p->has_joint(m->m_selected);
    if (node* n = owner().find("Content/List/joint")) {
        if (auto* l = n->get<label>())
            l->text = selected ? display_name(m->m_selected) : (sys::_instance ? sys::_instance->get_language(no_joint_text) : "");
    }
    const glm::vec3 e = selected ? p->joint_angles(m->m_selected) : glm::vec3(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        node* n = owner().find(std::string("Content/List/angles/") + axes[axis]);
        slider* s = n ? n->get<slider>() : nullptr;
        // A slider under the finger is left alone so that the drag is not overwritten. The silent
        // setter keeps this refresh from running the slider's callback and writing the pose again.
        if (s && !s->dragging()) s->set_value_silently(e[axis]);
    }
    for (int side = 0; side < 2; ++side) {
        const auto& hand = p->capture().hands[side];
        for (int f = 0; f < 5; ++f) {
            node* n = owner().find("Content/List/curl" + hand_prefix(side) + "_" + hand_shape::finger_name(f) + "/value");
            slider* s = n ? n->get<slider>() : nullptr;
            if (s && !s->dragging()) s->set_value_silently(hand ? (*hand)[static_cast<std::size_t>(f)] : 0.0f);
        }
    }
}

}  // namespace lumetta
