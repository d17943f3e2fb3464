/*
 * Keeps a figure's pose edits in one state value and lays them over the angles and hips position
 * the pose clip gives. An edit changes m_state and then calls show(), which writes the state into
 * the nodes; late_update() repeats this because the clip may have written the joints again.
 * Reaching also writes nodes midway, since its later steps read world positions that the earlier
 * ones moved. The joint map and the limit table are built at first use, so no set-up call is
 * needed.
 */
#include "character/girl_pose.h"

#include <cmath>
#include <functional>

#include "core/bone_angle.h"
#include "character/girl.h"
#include "character/hand_shape.h"
#include "character/limb_ik.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {
bool ends_with(const std::string& s, const char* suffix) {
    const std::size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The same joint on the other side ("hand_L" <-> "hand_R"); a centre joint is its own partner.
std::string partner(const std::string& name) {
    if (ends_with(name, "_L")) return name.substr(0, name.size() - 2) + "_R";
    if (ends_with(name, "_R")) return name.substr(0, name.size() - 2) + "_L";
    return name;
}

// Mirroring across the figure's middle plane (x -> -x) keeps a rotation's x angle and negates y
// and z; the joints' rest frames are identities, so that is the partner joint's mirrored angle.
glm::vec3 mirrored(const glm::vec3& e) { return {e.x, -e.y, -e.z}; }

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::optional<hand_side> finger_side(const std::string& joint) {
    if (hand_shape::is_finger_joint(joint, hand_side::left)) return hand_side::left;
    if (hand_shape::is_finger_joint(joint, hand_side::right)) return hand_side::right;
    return std::nullopt;
}
}  // namespace

// ---- joints ----

void girl_pose::build_joint_map() const {
    if (!m_joints.empty()) return;
    const girl* g = owner().get<girl>();
    std::vector<node*> skin;
    if (g && !g->m_meshs.empty() && g->m_meshs[0]) skin = g->m_meshs[0]->joints;
    if (skin.empty())
        if (node* hips = owner().find("hips")) skin.push_back(hips);
    // Parents first, so an order over the joints never sees a child before its parent.
    std::map<const node*, bool> in_skin;
    for (node* j : skin)
        if (j) in_skin[j] = true;
    std::function<void(node*)> visit = [&](node* n) {
        // A list of one joint is the case of the hips fallback: every node below it then counts as
        // a joint. With a longer list, nodes outside the skin are passed over, but their children
        // are still visited.
        if (in_skin.count(n) || skin.size() == 1) {
            m_joints[n->name()] = n;
            m_order.push_back(n->name());
        }
        for (const auto& c : n->children()) visit(c.get());
    };
    if (skin.size() == 1 && skin[0]) visit(skin[0]);
    else visit(&owner());
}

node* girl_pose::joint(const std::string& name) const {
    build_joint_map();
    const auto it = m_joints.find(name);
    return it == m_joints.end() ? nullptr : it->second;
}

std::vector<std::string> girl_pose::joint_names() const {
    build_joint_map();
    return m_order;
}

const joint_limits& girl_pose::limits() const {
    if (!m_limits_read) {
        // Set before parsing, so a faulty table is reported once and not at every lookup. The
        // table is then empty and each joint gets the default range.
        m_limits_read = true;
        std::string error;
        if (!m_limits_data.empty() && !m_limits.parse(m_limits_data, error))
            scene().log().error("joint limits of model '" + owner().name() + "': " + error);
    }
    return m_limits;
}

glm::vec3 girl_pose::visible_angles(const std::string& name) const {
    if (const auto it = m_state.joints.find(name); it != m_state.joints.end()) return it->second;
    if (const auto side = finger_side(name); side && m_state.hands[static_cast<int>(*side)]) {
        for (const auto& [joint_name, e] : hand_shape::finger_angles(*side, *m_state.hands[static_cast<int>(*side)]))
            if (joint_name == name) return limits().clamp(name, e);
    }
    const node* n = joint(name);
    // One rotation has two Euler triples; euler_within() takes the one that fits the range better,
    // so a rotation read back from the node is not clamped needlessly.
    return n ? limits().euler_within(name, n->local_rotation()) : glm::vec3(0.0f);
}

glm::vec3 girl_pose::joint_angles(const std::string& name) const { return visible_angles(name); }

void girl_pose::release_override(node& n) const {
    // While the override stays enabled, show() passes the joint over and a new edit would remain
    // hidden.
    if (auto* b = n.get<bone_angle>(); b && b->enabled()) b->set_enabled(false);
}

// ---- the state into the joints ----

void girl_pose::show() {
    build_joint_map();
    if (node* hips = joint("hips")) {
        const glm::vec3 p = hips->local_position();
        // A position other than the one last written must come from the clip and becomes the new
        // base. With clip x 1 and offset 0.5, 1.5 is written; if the next frame still reads 1.5,
        // the base stays 1 and 1.5 results again, not 2. If it reads 1.2, the base becomes 1.2 and
        // 1.7 is written.
        if (!m_hips_known || p != m_hips_written) m_hips_clip = p;
        m_hips_known = true;
        m_hips_written = m_hips_clip + m_state.hips_offset;
        if (m_hips_written != p) hips->set_local_position(m_hips_written);
    }
    for (int side = 0; side < 2; ++side) {
        if (!m_state.hands[side]) continue;
        for (const auto& [name, e] : hand_shape::finger_angles(static_cast<hand_side>(side), *m_state.hands[side])) {
            if (m_state.joints.count(name)) continue;  // a finger turned by hand wins over the shape
            if (node* n = joint(name)) n->set_local_euler_deg(limits().clamp(name, e));
        }
    }
    for (const auto& [name, e] : m_state.joints) {
        node* n = joint(name);
        if (!n) continue;
        if (const auto* b = n->get<bone_angle>(); b && b->enabled()) continue;  // the override owns it
        // Not clamped here, because every path that stores an edit has already brought it into the
        // joint's range.
        n->set_local_euler_deg(e);
    }
}

bool girl_pose::apply(const pose_state& state) {
    // Filled aside and moved into m_state at the end, so a refusal leaves the current pose alone.
    // The checks for finite numbers run before any joint lookup and therefore also refuse a state
    // whose bad angle belongs to a joint the model lacks.
    pose_state out;
    for (const auto& [name, e] : state.joints)
        if (!finite(e)) {
            scene().log().error("pose of model '" + owner().name() + "': joint " + name + " has an angle that is not a number");
            return false;
        }
    for (const auto& hand : state.hands)
        if (hand)
            for (float c : *hand)
                if (!std::isfinite(c)) {
                    scene().log().error("pose of model '" + owner().name() + "': a finger curl is not a number");
                    return false;
                }
    if (!finite(state.hips_offset)) {
        scene().log().error("pose of model '" + owner().name() + "': the hips offset is not a number");
        return false;
    }
    for (const auto& [name, e] : state.joints) {
        if (!has_joint(name)) {
            scene().log().info("pose of model '" + owner().name() + "': no joint " + name + ", its edit skipped");
            continue;
        }
        out.joints[name] = limits().clamp(name, e);
    }
    for (int side = 0; side < 2; ++side) {
        if (!state.hands[side]) continue;
        finger_curls c = *state.hands[side];
        // Clamping lets a NaN through, which is why the curls are checked first.
        for (float& v : c) v = std::clamp(v, 0.0f, 1.0f);
        out.hands[side] = c;
    }
    out.hips_offset = state.hips_offset;
    m_state = std::move(out);
    show();
    return true;
}

// ---- edits ----

bool girl_pose::turn(const std::string& name, const glm::vec3& euler_deg) {
    node* n = joint(name);
    // Tested before the override is released, so a refused turn leaves that switched on.
    if (!n || !finite(euler_deg)) return false;
    release_override(*n);
    m_state.joints[name] = limits().clamp(name, euler_deg);
    show();
    return true;
}

bool girl_pose::reset_joint(const std::string& name) {
    if (!has_joint(name)) return false;
    // This does not turn the node back by itself: show() writes just stored edits and hand shapes,
    // so the joint keeps its last angles until the clip writes it. A finger of a shaped hand
    // returns to the shape at once.
    m_state.joints.erase(name);
    show();
    return true;
}

void girl_pose::reset_all() {
    // The clip's hips position lies outside the state and survives, so show() can put the hips
    // back on it immediately.
    m_state = pose_state{};
    show();
}

void girl_pose::set_hand(hand_side side, const finger_curls& curls) {
    finger_curls c = curls;
    // A curl that is not finite becomes 0 here, whereas apply() refuses the whole state for it.
    for (float& v : c) v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    // A new shape takes the hand over: fingers turned one by one before give way to it.
    for (auto it = m_state.joints.begin(); it != m_state.joints.end();)
        it = hand_shape::is_finger_joint(it->first, side) ? m_state.joints.erase(it) : std::next(it);
    m_state.hands[static_cast<int>(side)] = c;
    show();
}

bool girl_pose::set_hand_preset(hand_side side, const std::string& preset) {
    const auto curls = hand_shape::preset(preset);
    if (!curls) return false;
    set_hand(side, *curls);
    return true;
}

void girl_pose::clear_hand(hand_side side) {
    // Edits of single fingers are kept; they are stored with the joints.
    m_state.hands[static_cast<int>(side)].reset();
    show();
}

void girl_pose::set_hips_offset(const glm::vec3& offset) {
    if (!finite(offset)) return;
    m_state.hips_offset = offset;
    show();
}

// ---- reaching ----

bool girl_pose::reach_limb(const chain& c, const glm::vec3& target) {
    node* u = joint(c.upper);
    node* m = joint(c.mid);
    node* e = joint(c.end);
    if (!u || !m || !e) return false;
    const glm::vec3 a = u->world_position();
    const glm::vec3 mid_before = m->world_position();
    // The length of the matrix's first column is the world scale along x. The chain is described
    // by local positions, so the target distance is divided by it: at scale 2, a target 1 unit
    // away lies 0.5 local units away. A zero scale counts as 1.
    const float scale = glm::length(glm::vec3(u->world_matrix()[0]));
    const angle_range bend_range = limits().range(c.mid);
    // Each pass first bends the middle joint to suit the target's distance, then swings the upper
    // joint to point the end at the target. The second pass starts from the first one's result and
    // is skipped once the end is within 1e-5.
    for (int pass = 0; pass < 2; ++pass) {
        hinge_chain h{m->local_position(), e->local_position(), visible_angles(c.mid), bend_range.min_deg.x,
                      bend_range.max_deg.x};
        // Just the x angle is solved for; y and z keep what the joint shows now.
        glm::vec3 bend = h.mid_euler;
        bend.x = hinge_bend_for_distance(h, glm::length(target - a) / (scale > 0.0f ? scale : 1.0f));
        m_state.joints[c.mid] = limits().clamp(c.mid, bend);
        m->set_local_euler_deg(m_state.joints[c.mid]);

        // Has to follow the write of the new bend, because the bend moves the end joint and so
        // changes the direction to be turned.
        const glm::quat aim = rotation_between(e->world_position() - a, target - a);
        const glm::quat parent = u->parent() ? u->parent()->world_rotation() : glm::quat(1, 0, 0, 0);
        const glm::quat upper_world = u->world_rotation();
        // The swing is a world rotation, but a joint stores its rotation relative to its parent,
        // so the parent's part is taken off.
        const auto local_for = [&](const glm::quat& swing) {
            return glm::normalize(glm::inverse(parent) * (swing * upper_world));
        };
        glm::quat swing = aim;
        // The limb may still turn about the line to the target: first try the turn that brings the
        // middle joint back to the plane it bent in, then the nearest turns the upper joint's range allows.
        const glm::vec3 to_target = target - a;
        // A target on top of the upper joint gives no line to turn about, so the plain aim is
        // kept.
        if (glm::length(to_target) > 1e-6f) {
            const glm::vec3 axis = glm::normalize(to_target);
            const glm::vec3 m_now = aim * (m->world_position() - a);
            const glm::vec3 m_was = mid_before - a;
            // Both middle joint positions lose their part along the axis; the signed angle from p1
            // to p0 is then the turn that restores the plane. With the axis on z, p1 on x and p0
            // on y, it is +90 degrees. A straight limb has no plane, and the turn stays 0.
            const glm::vec3 p1 = m_now - axis * glm::dot(m_now, axis);
            const glm::vec3 p0 = m_was - axis * glm::dot(m_was, axis);
            float keep_plane = 0.0f;
            if (glm::length(p1) > 1e-6f && glm::length(p0) > 1e-6f)
                keep_plane = std::atan2(glm::dot(axis, glm::cross(p1, p0)), glm::dot(p1, p0));
            const auto outside = [&](float turn) { return limits().excess(c.upper, local_for(glm::angleAxis(turn, axis) * aim)); };
            float best_turn = keep_plane, best_excess = outside(keep_plane);
            for (int k = 1; k <= 144 && best_excess > 0.0f; ++k) {
                // Tries turns alternately on both sides of the preferred one: +2.5, -2.5, +5, -5
                // degrees and so on, up to -180 at k = 144, which covers the full circle. As a
                // candidate must be strictly better, the nearer of two equal turns wins.
                const float turn = keep_plane + glm::radians(2.5f) * static_cast<float>((k + 1) / 2) * (k % 2 ? 1.0f : -1.0f);
                if (const float out = outside(turn); out < best_excess) {
                    best_excess = out;
                    best_turn = turn;
                }
            }
            // The range's edge lies between two coarse steps: close in on it.
            for (float step = glm::radians(1.25f); step > glm::radians(0.01f) && best_excess > 0.0f; step *= 0.5f)
                for (float turn : {best_turn - step, best_turn + step})
                    if (const float out = outside(turn); out < best_excess) {
                        best_excess = out;
                        best_turn = turn;
                    }
            swing = glm::angleAxis(best_turn, axis) * aim;
        }
        // If no turn fits the range, the remaining excess is clamped away here and the limb can
        // end up beside the target.
        m_state.joints[c.upper] = limits().euler_within(c.upper, local_for(swing));
        u->set_local_euler_deg(m_state.joints[c.upper]);
        if (glm::length(e->world_position() - target) < 1e-5f) break;
    }
    show();
    return true;
}

bool girl_pose::aim(const std::string& joint_name, const glm::vec3& target) {
    node* n = joint(joint_name);
    if (!n) return false;
    release_override(*n);
    // The face looks the way the eyes sit in front of the head joint.
    float forward = 1.0f;
    if (const node* head = joint("head")) {
        const node* l = joint("eye_L");
        const node* r = joint("eye_R");
        // Without both eyes the face counts as looking along +z. Eyes at z -0.03 each add up to
        // -0.06 and give -1.
        if (l && r) forward = (l->local_position().z + r->local_position().z) >= 0.0f ? 1.0f : -1.0f;
        (void)head;
    }
    const glm::quat parent = n->parent() ? n->parent()->world_rotation() : glm::quat(1, 0, 0, 0);
    // Brought into the parent's space, because the resulting angles are local to the parent.
    const glm::vec3 direction = glm::inverse(parent) * (target - n->world_position());
    m_state.joints[joint_name] = limits().clamp(joint_name, look_euler(direction, forward));
    // Written at once, without waiting for show(): eyes aimed after the head must start from where
    // the turned head has put them.
    n->set_local_euler_deg(m_state.joints[joint_name]);
    return true;
}

bool girl_pose::reach(const std::string& effector, const glm::vec3& target) {
    if (!finite(target)) return false;
    for (const char* side : {"_L", "_R"}) {
        if (effector == std::string("hand") + side)
            return reach_limb({std::string("upper_arm") + side, std::string("lower_arm") + side, effector}, target);
        if (effector == std::string("foot") + side)
            return reach_limb({std::string("thigh") + side, std::string("shin") + side, effector}, target);
    }
    if (effector == "head") {
        // The head goes first because it carries the eyes along. Their results are ignored, so a
        // head without eyes still succeeds.
        if (!aim("head", target)) return false;
        aim("eye_R", target);
        aim("eye_L", target);
        show();
        return true;
    }
    if (effector == "eyes") {
        // If the right eye is missing, the left one is not aimed either.
        const bool ok = aim("eye_R", target) && aim("eye_L", target);
        show();
        return ok;
    }
    if (effector == "eye_L" || effector == "eye_R") {
        const bool ok = aim(effector, target);
        show();
        return ok;
    }
    if (effector == "hips") {
        node* hips = joint("hips");
        if (!hips) return false;
        const glm::mat4 parent = hips->parent() ? hips->parent()->world_matrix() : glm::mat4(1.0f);
        const glm::vec3 local = glm::vec3(glm::inverse(parent) * glm::vec4(target, 1.0f));
        // The local position already contains the old offset, so the remaining distance is added
        // to it. With clip x 1, offset 0.5 and target 2, the hips stand at 1.5 and the new offset
        // is 1.
        set_hips_offset(m_state.hips_offset + (local - hips->local_position()));
        return true;
    }
    return false;
}

// ---- mirror ----

void girl_pose::mirror_into(pose_state& out, const std::string& from, const std::string& to) const {
    // A finger of a shaped hand moves with the hand's shape; only its own edit is carried.
    if (const auto side = finger_side(from); side && m_state.hands[static_cast<int>(*side)]) {
        // Without an edit to carry, the target's own edit is erased so that it cannot hide the
        // mirrored hand shape.
        if (const auto it = m_state.joints.find(from); it != m_state.joints.end())
            out.joints[to] = limits().clamp(to, mirrored(it->second));
        else
            out.joints.erase(to);
        return;
    }
    // The source may merely be following the clip; its angles still become a fixed edit of the
    // target. Showing (10, 20, -5) gives (10, -20, 5) before clamping.
    out.joints[to] = limits().clamp(to, mirrored(visible_angles(from)));
}

void girl_pose::mirror(mirror_mode mode) {
    // Sources are read from m_state while results go into this copy; otherwise a flip would mirror
    // the second side from angles already replaced.
    pose_state out = m_state;
    const auto names = joint_names();
    if (mode == mirror_mode::flip) {
        out.joints.clear();
        for (const auto& name : names) {
            // A centre joint is its own source, so its lean changes sides in place. A joint whose
            // partner is missing ends up without an edit.
            const std::string source = partner(name);
            if (has_joint(source)) mirror_into(out, source, name);
        }
        out.hands = {m_state.hands[1], m_state.hands[0]};
        // The hips stand mirrored where the clip puts them: clip x + offset becomes its negative.
        out.hips_offset.x = -2.0f * m_hips_clip.x - m_state.hips_offset.x;
    } else {
        const char* from = mode == mirror_mode::left_to_right ? "_L" : "_R";
        for (const auto& name : names) {
            // Centre joints and the hips offset stay as they are in the one-sided modes.
            if (!ends_with(name, from)) continue;
            const std::string to = partner(name);
            if (has_joint(to)) mirror_into(out, name, to);
        }
        const int src = mode == mirror_mode::left_to_right ? 0 : 1;
        // An unshaped source hand clears the other hand's shape too; its fingers were carried over
        // as single edits above.
        out.hands[1 - src] = m_state.hands[src];
    }
    m_state = std::move(out);
    show();
}

}  // namespace lumetta
