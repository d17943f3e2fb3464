// The studio's undo and redo. Edits apply at once where they are made; the history only watches:
// when a gesture ends (the last finger or key let go, a script line done) it compares the scene
// with the state the previous gesture left and, if anything changed, keeps the two as one step.
// Undo and redo write a step's values back onto the same nodes. A light taken out of the scene
// stays alive, hidden below the history's own node, for as long as some step can bring it back.
// The history never reads or writes the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "character/pose_state.h"
#include "platform/scene/component.h"
#include "studio/scene_state_io.h"

namespace lumetta {

class sys;

class edit_history : public component_base<edit_history> {
public:
    static constexpr std::size_t default_depth = 200;
    std::size_t m_depth = default_depth;  // steps kept; past it the oldest goes

    // Adds a section to every state from now on, for edits the built-in sections don't know. The
    // value type needs ==; capture reads it from the scene, restore writes it back.
    template <class T>
    void add_part(std::string name, std::function<T()> capture, std::function<void(const T&)> restore) {
        state_part p;
        p.name = std::move(name);
        p.capture = [capture = std::move(capture)] { return part_value::of<T>(capture()); };
        p.restore = [restore = std::move(restore)](const part_value& v) {
            if (const T* value = v.as<T>()) restore(*value);
        };
        m_parts.push_back(std::move(p));
        if (m_settled_once) m_settled = std::make_shared<const scene_state>(capture_now());
    }

    void start() override;   // takes over removed lights from the hub
    void update() override;  // settles the first state, then closes the gestures input ended
    void on_destroy() override;

    // Ends the gesture in progress: true when the scene changed since the last one ended, which
    // made a step (and dropped the redo steps).
    bool close_gesture();
    // Each first closes the gesture in progress; false when there is no step to go to.
    bool undo();
    bool redo();
    std::size_t undo_count() const { return m_undo.size(); }
    std::size_t redo_count() const { return m_redo.size(); }

    scene_state capture_now() const;
    // Takes a light out of the scene, keeping it for the steps that may bring it back. False
    // when the history cannot keep it (not started yet); the caller destroys it then.
    bool keep_removed_light(node& light_node);
    const node* removed_lights() const { return m_park; }

    // Called after every undo and redo, once the values are back (the main view refreshes the
    // panels that show them).
    std::function<void(const scene_state& before, const scene_state& after)> m_on_restored;

private:
    // One step's after is the next step's before: steps share their states.
    using shared_state = std::shared_ptr<const scene_state>;
    struct step {
        shared_state before, after;
    };
    sys* hub() const;
    void settle_if_needed();
    void go_to(const shared_state& target);
    // Destroys kept lights no step and no current state names any more.
    void forget_unreachable_lights();
    std::vector<pose_state> capture_poses() const;
    void restore_poses(const std::vector<pose_state>& poses);

    std::vector<state_part> m_parts;
    std::deque<step> m_undo;
    std::vector<step> m_redo;  // the next redo last
    shared_state m_settled = std::make_shared<const scene_state>();
    bool m_settled_once = false;
    std::uint64_t m_gestures_seen = 0;
    node* m_park = nullptr;
    bool m_poses_added = false;
};

}  // namespace lumetta
