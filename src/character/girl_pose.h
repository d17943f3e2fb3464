// Free posing of one figure: joint edits (absolute local rotations that replace the pose clip's
// value while the clip animates every other joint), hand shapes, the hips offset, reaching with
// hands, feet and head, mirroring and resets, every result held within the joint limit table.
// Sits on the model's root next to `girl`; its whole state is one `pose_state` value.
//
// Angle overrides and joint edits: an enabled `bone_angle` owns its joint. An edit of such a
// joint (the head, an eye) is kept but not shown while the override is on; turning or aiming the
// joint here switches the override off first, so the edit shows at once.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "character/joint_limits.h"
#include "character/pose_state.h"
#include "platform/scene/component.h"

namespace lumetta {

class node;

enum class mirror_mode { left_to_right, right_to_left, flip };

class girl_pose : public component_base<girl_pose> {
public:
    std::string m_limits_data;  // the joint limit table (JSON)

    // ---- the state as a value: capture it, put it back (an edit history does both) ----
    const pose_state& capture() const { return m_state; }
    // Takes a state over: joints the model lacks are dropped with a log line, angles outside a
    // joint's range are brought into it, curls into 0..1; numbers that are not finite refuse the
    // whole state (false, nothing changes).
    bool apply(const pose_state& state);

    // ---- joints ----
    bool has_joint(const std::string& name) const { return joint(name) != nullptr; }
    node* joint(const std::string& name) const;
    std::vector<std::string> joint_names() const;  // the skeleton's joints, parents first
    const joint_limits& limits() const;
    // The angles the joint shows now: its edit, its hand shape, or what the clip gave it.
    glm::vec3 joint_angles(const std::string& name) const;

    // ---- edits; each returns false (nothing changes) for a joint the model lacks ----
    bool turn(const std::string& name, const glm::vec3& euler_deg);
    bool reset_joint(const std::string& name);
    void reset_all();  // back to the chosen pose clip: no edits, no hand shapes, no hips offset
    // Hand, foot: two-bone reach (the elbow or knee stays in its plane); head and eye_L/eye_R/eyes:
    // aim at the point; hips: move there. Out of reach a limb points straight at the target.
    bool reach(const std::string& effector, const glm::vec3& world_target);
    void set_hand(hand_side side, const finger_curls& curls);
    bool set_hand_preset(hand_side side, const std::string& preset);
    void clear_hand(hand_side side);
    void set_hips_offset(const glm::vec3& offset);
    void mirror(mirror_mode mode);

    void late_update() override { show(); }
    void remap(const reference_map&) override { m_joints.clear(); }

private:
    struct chain {
        std::string upper, mid, end;
    };
    void build_joint_map() const;
    void show();                          // writes the state into the joints
    void release_override(node& n) const;
    bool reach_limb(const chain& c, const glm::vec3& target);
    bool aim(const std::string& joint_name, const glm::vec3& target);
    glm::vec3 visible_angles(const std::string& name) const;
    void mirror_into(pose_state& out, const std::string& from, const std::string& to) const;

    pose_state m_state;
    mutable std::map<std::string, node*> m_joints;
    mutable std::vector<std::string> m_order;
    mutable joint_limits m_limits;
    mutable bool m_limits_read = false;
    // The hips position the clip gave, and the one written over it, so an offset never accumulates
    // on a frame the clip leaves the hips alone.
    glm::vec3 m_hips_clip{0.0f};
    glm::vec3 m_hips_written{0.0f};
    bool m_hips_known = false;
};

}  // namespace lumetta
