/*
 * Copies the staged scene into a scene_state and writes one back. capture_scene() reads models,
 * lights, ambient colour, camera, effects, backdrop and then the added parts; restore_scene()
 * takes a target and the state the scene is in now, and writes only the sections where they
 * differ. Each reader has a matching writer, and the two must cover the same values, or a restored
 * scene would not compare equal when captured again. Nodes and components that are absent are
 * skipped when writing and, when reading, leave default values or no entry.
 */
#include "studio/scene_state_io.h"

#include <unordered_set>

#include "core/bone_angle.h"
#include "character/girl.h"
#include "core/sys.h"
#include "core/ui_cam_rot.h"
#include "persistence/ui_save.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {

// Tests each field of scene_state once, so the list is empty exactly when the two states are
// equal. A field added to the struct needs a line here too, or a mismatch in it would be reported
// without a name.
std::vector<std::string> differing_sections(const scene_state& a, const scene_state& b) {
    std::vector<std::string> out;
    if (a.model != b.model) out.push_back("model");
    if (a.models != b.models) out.push_back("models");
    if (a.lights != b.lights) out.push_back("lights");
    if (a.ambient != b.ambient) out.push_back("ambient");
    if (a.cam != b.cam) out.push_back("camera");
    if (a.effects != b.effects) out.push_back("effects");
    if (a.backdrop != b.backdrop) out.push_back("backdrop");
    if (a.parts != b.parts) out.push_back("added parts");
    return out;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

angle_override_state read_override(const bone_angle* b) {
    // A missing component reads as switched off with zero angles.
    return b ? angle_override_state{b->enabled(), b->m_angle} : angle_override_state{};
}

model_state read_model(const girl& g) {
    model_state m;
    m.name = g.owner().name();
    m.body = read_override(g.body());
    m.head = read_override(g.m_head);
    // Eye 0 is the right one and eye 1 the left; a model with fewer eyes gets the default for the
    // rest. write_model() uses the same order.
    m.right_eye = read_override(g.m_eyes.size() > 0 ? g.m_eyes[0] : nullptr);
    m.left_eye = read_override(g.m_eyes.size() > 1 ? g.m_eyes[1] : nullptr);
    m.pose = g.m_poser;
    m.blend.resize(static_cast<std::size_t>(g.blend_count()));
    for (int id = 0; id < g.blend_count(); ++id) m.blend[static_cast<std::size_t>(id)] = g.get_blend(id);
    return m;
}

// The values come from two places: id, name, position and angle from the top node under the light
// root, the rest from the light component, which may sit on a node below it.
light_state read_light(const node& top, const light& l) {
    light_state s;
    s.node_id = top.id();
    s.name = top.name();
    s.type = l.type;
    s.intensity = l.intensity;
    s.color = l.color;
    s.shadows = l.shadows;
    s.shadow_strength = l.shadow_strength;
    s.range_m = l.range_m;
    s.spot_angle_deg = l.spot_angle_deg;
    s.inner_spot_angle_deg = l.inner_spot_angle_deg;
    s.position = top.local_position();
    if (const bone_angle* b = top.get<bone_angle>()) {
        s.angle_on = b->enabled();
        s.angle = b->m_angle;
    }
    return s;
}

// An effect the profile lacks keeps the defaults in its fields. write_effects() skips the same
// effects, so such a profile still compares equal after a restore.
effects_state read_effects(const post_profile& p) {
    effects_state e;
    if (p.color) {
        e.color_on = p.color->active;
        e.exposure = p.color->post_exposure();
        e.contrast = p.color->contrast();
        e.saturation = p.color->saturation();
    }
    if (p.bloom) {
        e.bloom_on = p.bloom->active;
        e.threshold = p.bloom->threshold();
        e.bloom_intensity = p.bloom->intensity();
        e.scatter = p.bloom->scatter();
        e.tint = p.bloom->tint();
    }
    if (p.depth) {
        e.depth_on = p.depth->active;
        e.focus = p.depth->focus_distance();
        e.focal = p.depth->focal_length();
        e.aperture = p.depth->aperture();
    }
    if (p.white) {
        e.white_on = p.white->active;
        e.temperature = p.white->temperature();
        e.white_tint = p.white->tint();
    }
    if (p.vignette) {
        e.vignette_on = p.vignette->active;
        e.vignette_intensity = p.vignette->intensity();
        e.smoothness = p.vignette->smoothness();
    }
    return e;
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

void write_override(bone_angle* b, const angle_override_state& s) {
    if (!b) return;
    // Switching the override off zeroes its angles, so the angles go on after the switch.
    b->set_enabled(s.on);
    b->m_angle = s.angle;
}

void write_model(girl& g, const model_state& s) {
    write_override(g.body(), s.body);
    write_override(g.m_head, s.head);
    if (g.m_eyes.size() > 0) write_override(g.m_eyes[0], s.right_eye);
    if (g.m_eyes.size() > 1) write_override(g.m_eyes[1], s.left_eye);
    // Only a changed pose is played again: replaying the same one would restart its cross-fade.
    if (g.m_poser != s.pose) g.poser(s.pose);
    // Weights go back by index, and only those that differ are set. The loop runs over the saved
    // list, whose length was the model's blend count at capture.
    for (std::size_t id = 0; id < s.blend.size(); ++id) {
        const int i = static_cast<int>(id);
        if (g.get_blend(i) != s.blend[id]) g.set_blend(i, s.blend[id]);
    }
}

void write_light(node& top, const light_state& s) {
    top.set_name(s.name);
    // The same lookup as in capture_scene(), so the values return to the component they were read
    // from.
    if (light* l = top.get_in_children<light>(true)) {
        l->type = s.type;
        l->intensity = s.intensity;
        l->color = s.color;
        l->shadows = s.shadows;
        l->shadow_strength = s.shadow_strength;
        l->range_m = s.range_m;
        l->spot_angle_deg = s.spot_angle_deg;
        l->inner_spot_angle_deg = s.inner_spot_angle_deg;
    }
    top.set_local_position(s.position);
    if (bone_angle* b = top.get<bone_angle>()) write_override(b, {s.angle_on, s.angle});
}

// Makes the light root hold the target's lights in the target's order. If it holds ids 5, 7, 9 and
// the target lists 7, 4, then 5 and 9 move to the park, 7 takes index 0, and 4 is brought back
// from the park to index 1. No light is created or destroyed here, so a returning light keeps its
// node id.
void write_lights(sys& hub, const std::vector<light_state>& target, node& park) {
    node* root = hub.m_light_root;
    if (!root) return;
    world& w = hub.scene();
    std::unordered_set<std::uint64_t> wanted;
    for (const light_state& s : target) wanted.insert(s.node_id);
    // Reparenting changes the root's child list, so the nodes to move are gathered before the
    // first one moves.
    std::vector<node*> leaving;
    for (const auto& child : root->children())
        if (!child->destroy_pending() && !wanted.count(child->id())) leaving.push_back(child.get());
    for (node* n : leaving) n->set_parent(&park, false);
    std::size_t index = 0;
    for (const light_state& s : target) {
        // The lookup goes through the whole world by id, so it finds a light under the park as
        // well as one still under the root.
        node* n = w.find_node(s.node_id);
        if (!n || n->destroy_pending()) {
            w.log().error("edit history: light '" + s.name + "' is gone and cannot come back");
            continue;
        }
        if (n->parent() != root) n->set_parent(root, false);
        // The index advances only for lights that were found, so a lost one leaves no gap in the
        // order.
        n->set_sibling_index(index++);
        write_light(*n, s);
    }
}

void write_effects(post_profile& p, const effects_state& e) {
    if (p.color) {
        p.color->active = e.color_on;
        p.color->set_post_exposure(e.exposure);
        p.color->set_contrast(e.contrast);
        p.color->set_saturation(e.saturation);
    }
    if (p.bloom) {
        p.bloom->active = e.bloom_on;
        p.bloom->set_threshold(e.threshold);
        p.bloom->set_intensity(e.bloom_intensity);
        p.bloom->set_scatter(e.scatter);
        p.bloom->set_tint(e.tint);
    }
    if (p.depth) {
        p.depth->active = e.depth_on;
        p.depth->set_focus_distance(e.focus);
        p.depth->set_focal_length(e.focal);
        p.depth->set_aperture(e.aperture);
    }
    if (p.white) {
        p.white->active = e.white_on;
        p.white->set_temperature(e.temperature);
        p.white->set_tint(e.white_tint);
    }
    if (p.vignette) {
        p.vignette->active = e.vignette_on;
        p.vignette->set_intensity(e.vignette_intensity);
        p.vignette->set_smoothness(e.smoothness);
    }
}

// Puts back the rig's world position and the camera's place within it, the same pair
// capture_scene() reads. Of the bone_angle only the angles are saved and written, not whether it
// is enabled.
void write_camera(sys& hub, const camera_state& s) {
    camera* cam = hub.m_player_cam;
    if (!cam) return;
    node& n = cam->owner();
    if (node* rig = n.parent()) rig->set_world_position(s.rig_position);
    n.set_local_position(s.local_position);
    if (bone_angle* b = n.get<bone_angle>()) b->m_angle = s.angle;
    cam->fov_deg = s.fov_deg;
    // The look-around drag measures from these, so the next drag starts where the camera now looks.
    if (ui_cam_rot* look = hub.m_ui_save ? hub.m_ui_save->m_ui_cam_rot : nullptr) {
        look->m_cam_angle = s.angle;
        look->m_old_cam_angle = s.angle;
    }
}

void write_backdrop(sys& hub, const backdrop_state& s, bool reshow) {
    node* root = hub.m_back_root;
    if (!root) return;
    // Showing comes first, so the saved position, angle, scale and blur are the last values
    // written. It is skipped when the name is unchanged, as when only the blur was edited.
    if (reshow) hub.show_back(s.shown);
    root->set_local_position(s.position);
    if (bone_angle* b = root->get<bone_angle>()) b->m_angle = s.angle;
    root->set_local_scale(s.scale);
    hub.blur_back(s.blur);
}

}  // namespace

// Reads without changing the scene itself. The order of models and lights is part of the result,
// because the vectors compare element by element: the same lights in another order count as a
// different state.
scene_state capture_scene(const sys& hub, const std::vector<state_part>& parts) {
    scene_state s;
    if (hub.m_girl) s.model = hub.m_girl->owner().name();
    for (const girl* g : hub.m_girls)
        if (g) s.models.push_back(read_model(*g));
    if (hub.m_light_root)
        for (const auto& child : hub.m_light_root->children()) {
            // A node waiting to be destroyed can still be in the child list; recording it would
            // promise a light that cannot come back.
            if (child->destroy_pending()) continue;
            if (const light* l = child->get_in_children<light>(true)) s.lights.push_back(read_light(*child, *l));
        }
    s.ambient = hub.scene().ambient_color;
    if (const camera* cam = hub.m_player_cam) {
        const node& n = cam->owner();
        if (const node* rig = n.parent()) s.cam.rig_position = rig->world_position();
        s.cam.local_position = n.local_position();
        if (const bone_angle* b = n.get<bone_angle>()) s.cam.angle = b->m_angle;
        s.cam.fov_deg = cam->fov_deg;
    }
    if (hub.m_volume) s.effects = read_effects(hub.m_volume->profile);
    if (const node* root = hub.m_back_root) {
        // The first child whose own active flag is set gives the name; with none set it stays
        // empty.
        for (const auto& child : root->children())
            if (child->active_self()) {
                s.backdrop.shown = child->name();
                break;
            }
        s.backdrop.position = root->local_position();
        if (const bone_angle* b = root->get<bone_angle>()) s.backdrop.angle = b->m_angle;
        s.backdrop.scale = root->local_scale();
        s.backdrop.blur = hub.get_blur_back();
    }
    s.parts.reserve(parts.size());
    // A part without a capture function still takes up a slot, since restore_scene() matches
    // values to parts by index.
    for (const state_part& p : parts) s.parts.push_back(p.capture ? p.capture() : part_value{});
    return s;
}

// Relies on current describing the scene as it is: a section where target and current agree is not
// written, even if the scene has drifted from both. go_to() passes the settled state, which undo()
// and redo() have just brought up to date.
void restore_scene(sys& hub, const scene_state& target, const scene_state& current, node& park,
                   const std::vector<state_part>& parts) {
    // The model first: showing one hides the other, and hiding zeroes a model's angle overrides.
    const bool model_changed = target.model != current.model;
    if (model_changed) hub.set_model(target.model);
    // After a model switch the models are written even if their saved states are equal, because
    // the switch itself may have zeroed angles that both states hold. Models are matched by node
    // name, and a saved one with no match is skipped.
    if (model_changed || target.models != current.models)
        for (const model_state& m : target.models)
            for (girl* g : hub.m_girls)
                if (g && g->owner().name() == m.name) write_model(*g, m);
    if (target.lights != current.lights) write_lights(hub, target.lights, park);
    if (target.ambient != current.ambient) hub.scene().ambient_color = target.ambient;
    if (target.cam != current.cam) write_camera(hub, target.cam);
    if (target.effects != current.effects && hub.m_volume) write_effects(hub.m_volume->profile, target.effects);
    // The flag limits show_back() to a real change of backdrop; a new position or blur alone
    // leaves the shown one in place.
    if (target.backdrop != current.backdrop)
        write_backdrop(hub, target.backdrop, target.backdrop.shown != current.backdrop.shown);
    // Parts come last, on top of the restored built-in sections. A state captured before a part
    // was added has fewer values: with two parts and one value in the target, the second part is
    // left as it is. If current is the shorter one, there is nothing to compare with and the
    // target's value is written.
    for (std::size_t i = 0; i < parts.size() && i < target.parts.size(); ++i)
        if (i >= current.parts.size() || !(target.parts[i] == current.parts[i]))
            if (parts[i].restore) parts[i].restore(target.parts[i]);
}

}  // namespace lumetta
