/*
 * Turns whole-scene snapshots into undo steps. m_settled is the pivot: it holds the scene as the
 * last closed gesture or restore left it, close_gesture() compares a fresh capture with it, and
 * go_to() replaces it after writing a step back. start() hooks up the light keeper and adds the
 * pose and outfit parts, the first update() takes the baseline, and later ones act when the
 * engine's count of ended gestures has moved. Removed lights wait under m_park until no remembered
 * state lists their id.
 */
#include "studio/edit_history.h"

#include <unordered_set>

#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/ui_girl.h"
#include "core/sys.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/toggle.h"

namespace lumetta {

// A sys on the history's own node wins over the global instance; the result can be null, which
// callers check.
sys* edit_history::hub() const {
    if (sys* own = owner().get<sys>()) return own;
    return sys::_instance;
}

void edit_history::start() {
    if (!m_park) {
        m_park = owner().create_child("removed lights");
        m_park->set_active(false);
    }
    if (sys* h = hub()) h->m_keep_removed_light = [this](node& n) { return keep_removed_light(n); };
    if (!m_poses_added) {
        m_poses_added = true;
        add_part<std::vector<pose_state>>("hand-made poses", [this] { return capture_poses(); },
                                          [this](const std::vector<pose_state>& p) { restore_poses(p); });
        // The outfit switch lives on the character panel, which lasts as long as the scene.
        if (ui_girl* panel = scene().root().get_in_children<ui_girl>(true))
            add_part<bool>("outfit", [panel] { return panel->m_outfit_on; },
                           [panel](const bool& on) {
                               panel->m_outfit_on = on;
                               ui_girl::show_outfits(on);
                               if (panel->m_outfit) panel->m_outfit->set_on_silently(on);
                           });
    }
}

// Every model keeps its own joint edits, hand shapes and hips offset across a model switch.
std::vector<pose_state> edit_history::capture_poses() const {
    // A model without a girl_pose still gets an empty entry, because restore_poses() pairs entries
    // with m_girls by index.
    std::vector<pose_state> out;
    if (const sys* h = hub())
        for (const girl* g : h->m_girls) {
            const girl_pose* p = g ? g->owner().get<girl_pose>() : nullptr;
            out.push_back(p ? p->capture() : pose_state{});
        }
    return out;
}

void edit_history::restore_poses(const std::vector<pose_state>& poses) {
    const sys* h = hub();
    if (!h) return;
    for (std::size_t i = 0; i < poses.size() && i < h->m_girls.size(); ++i) {
        girl_pose* p = h->m_girls[i] ? h->m_girls[i]->owner().get<girl_pose>() : nullptr;
        // A pose that already matches is left alone, and a refused one is logged without stopping
        // the remaining models.
        if (p && !(p->capture() == poses[i]) && !p->apply(poses[i]))
            scene().log().error("edit history: the pose of '" + h->m_girls[i]->owner().name() + "' was refused");
    }
}

void edit_history::on_destroy() {
    sys* h = owner().get<sys>();
    if (h) h->m_keep_removed_light = nullptr;
}

scene_state edit_history::capture_now() const {
    const sys* h = hub();
    return h ? capture_scene(*h, m_parts) : scene_state{};
}

// The first capture is a baseline and not a step, so undo cannot go back past it. Gestures that
// ended before it are marked as seen.
void edit_history::settle_if_needed() {
    if (m_settled_once) return;
    m_settled = std::make_shared<const scene_state>(capture_now());
    m_settled_once = true;
    if (const engine* e = scene().services()) m_gestures_seen = e->input.gestures_ended;
}

void edit_history::update() {
    if (!m_settled_once) {
        settle_if_needed();
        return;
    }
    const engine* e = scene().services();
    // Only a change of the counter matters: several gestures ended between two updates close
    // together as one step.
    if (!e || e->input.gestures_ended == m_gestures_seen) return;
    m_gestures_seen = e->input.gestures_ended;
    close_gesture();
}

bool edit_history::close_gesture() {
    if (!m_settled_once) {
        settle_if_needed();
        return false;
    }
    auto now = std::make_shared<const scene_state>(capture_now());
    if (*now == *m_settled) return false;
    // The step and m_settled share the same state objects, so a capture is stored once however
    // many steps point to it.
    m_undo.push_back({m_settled, now});
    m_settled = std::move(now);
    // The redo steps lead on from a scene that has just changed. They go before the light cleanup,
    // so lights that only they named can be destroyed in it.
    m_redo.clear();
    while (m_undo.size() > m_depth) m_undo.pop_front();
    forget_unreachable_lights();
    return true;
}

bool edit_history::undo() {
    // An edit still in progress becomes a step of its own first, and is then the one undone.
    close_gesture();
    if (m_undo.empty()) return false;
    // With steps A to B and B to C, undo takes the second, returns the scene to B and queues that
    // step for redo.
    step s = std::move(m_undo.back());
    m_undo.pop_back();
    go_to(s.before);
    m_redo.push_back(std::move(s));
    return true;
}

bool edit_history::redo() {
    // If the scene changed since the last step, this clears the redo list and the call returns
    // false.
    close_gesture();
    if (m_redo.empty()) return false;
    step s = std::move(m_redo.back());
    m_redo.pop_back();
    go_to(s.after);
    m_undo.push_back(std::move(s));
    return true;
}

void edit_history::go_to(const shared_state& target) {
    sys* h = hub();
    if (!h || !m_park) return;
    // A copy of the pointer, since m_settled is replaced below while the callback still needs the
    // earlier state.
    const shared_state before = m_settled;
    restore_scene(*h, *target, *before, *m_park, m_parts);
    scene_state now = capture_now();
    // Anything that failed to come back shows here: the history goes on from what the scene is.
    if (now == *target) {
        m_settled = target;
    } else {
        std::string sections;
        for (const std::string& s : differing_sections(now, *target)) sections += " " + s;
        scene().log().error("edit history: the scene did not return exactly; differs in" + sections);
        m_settled = std::make_shared<const scene_state>(std::move(now));
    }
    // Runs after an inexact restore too, and gets the state actually reached, not the target.
    if (m_on_restored) m_on_restored(*before, *m_settled);
}

bool edit_history::keep_removed_light(node& light_node) {
    if (!m_park || light_node.destroy_pending()) return false;
    light_node.set_parent(m_park, false);
    return true;
}

void edit_history::forget_unreachable_lights() {
    if (!m_park || m_park->child_count() == 0) return;
    // Collects the light ids of the current state and of both ends of every undo and redo step; a
    // parked light outside this set can no longer be asked for.
    std::unordered_set<std::uint64_t> named;
    auto note = [&named](const scene_state& s) {
        for (const light_state& l : s.lights) named.insert(l.node_id);
    };
    note(*m_settled);
    for (const step& s : m_undo) {
        note(*s.before);
        note(*s.after);
    }
    for (const step& s : m_redo) {
        note(*s.before);
        note(*s.after);
    }
    // The nodes are gathered first so that nothing is destroyed while the child list is being
    // walked.
    std::vector<node*> doomed;
    for (const auto& child : m_park->children())
        if (!child->destroy_pending() && !named.count(child->id())) doomed.push_back(child.get());
    for (node* n : doomed) scene().destroy(n);
}

}  // namespace lumetta
