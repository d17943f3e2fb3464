// Free posing on the shipped figures: reaching (a table of targets per limb), the joint limits
// under any edit, mirroring, hand shapes, the rule between angle overrides and joint edits, and
// taking a state over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "app/script_runner.h"
#include "core/bone_angle.h"
#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/hand_shape.h"
#include "character/limb_ik.h"
#include "character/pose_drag.h"
#include "character/pose_markers.h"
#include "character/ui_pose.h"
#include "platform/engine.h"
#include "platform/scene/render_components.h"
#include "platform/ui/ui_root.h"
#include "core/sys.h"
#include "studio/ui_player.h"
#include "platform/scene/node.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

struct limb {
    const char* upper;
    const char* mid;
    const char* end;
};
// The tests read meaning out of these names: a mid joint starting with "shin" bends to negative
// angles, and an upper joint ending in R gets its y and z turns negated.
constexpr limb limbs[] = {{"upper_arm_L", "lower_arm_L", "hand_L"},
                          {"upper_arm_R", "lower_arm_R", "hand_R"},
                          {"thigh_L", "shin_L", "foot_L"},
                          {"thigh_R", "shin_R", "foot_R"}};

// Both accessors look the component or node up on each call and dereference the result unchecked,
// so pass names of joints the model has.
struct free_posing : testing::running_studio {
    girl_pose& pose() { return *sys::_instance->m_girl->owner().get<girl_pose>(); }
    glm::vec3 at(const std::string& joint) { return pose().joint(joint)->world_position(); }

    // Covers the stored edits: a joint without an entry in the captured state is skipped. The
    // random test therefore checks joint_angles() of all joints as well.
    void expect_all_within_limits(const std::string& context) {
        for (const auto& name : pose().joint_names()) {
            const auto it = pose().capture().joints.find(name);
            if (it == pose().capture().joints.end()) continue;
            EXPECT_TRUE(pose().limits().within(name, it->second))
                << context << ": " << name << " at " << it->second.x << " " << it->second.y << " " << it->second.z;
        }
    }
    // Every joint's local rotation, compared as rotations (q and -q are one rotation).
    std::vector<glm::quat> rotations() {
        std::vector<glm::quat> out;
        for (const auto& name : pose().joint_names()) out.push_back(pose().joint(name)->local_rotation());
        return out;
    }
};

// For two rotations t degrees apart the dot product is cos(t/2), so the gap is 0 when they agree
// and grows with the angle. A gap of 1e-6 is about 0.16 degrees and one of 1e-3 about 5 degrees,
// the two bounds used in this file.
float rotation_gap(const glm::quat& a, const glm::quat& b) { return 1.0f - std::abs(glm::dot(a, b)); }

// Each case runs forwards and then backwards: turn the limb, note where its end lands, reset, and
// ask reach() for that point. Four limbs, five upper turns and three bends give 60 cases. The
// joints may settle differently from the turned pose; the end's position and the limits are what
// count.
TEST_F(free_posing, every_limb_reaches_targets_it_can_reach_within_a_millimetre_within_its_limits) {
    // Targets come from the limb itself, turned within its ranges (in front, to the side, above,
    // behind the body), so each is known to be reachable.
    const glm::vec3 upper_turns[] = {{40, 10, 5}, {-30, 0, 30}, {75, 20, 0}, {-50, -20, 10}, {10, 40, -20}};
    const float bends[] = {30.0f, 70.0f, 110.0f};
    for (const limb& l : limbs) {
        for (const glm::vec3& turn : upper_turns) {
            for (float bend : bends) {
                pose().reset_all();
                app->frame();
                const bool leg = std::string(l.mid).rfind("shin", 0) == 0;
                glm::vec3 u = turn;
                // The turns are written for the left side. The right side mirrors them by keeping
                // x and negating y and z, so {40, 10, 5} becomes {40, -10, -5}.
                if (l.upper[std::string(l.upper).size() - 1] == 'R') u = {u.x, -u.y, -u.z};
                ASSERT_TRUE(pose().turn(l.upper, u));
                ASSERT_TRUE(pose().turn(l.mid, {leg ? -bend : bend, 0, 0}));
                // No frame runs between the turns and this read, so the test counts on turn()
                // moving the nodes at once.
                const glm::vec3 target = at(l.end);
                pose().reset_all();
                app->frame();
                ASSERT_TRUE(pose().reach(l.end, target));
                const std::string where = std::string(l.end) + " towards " + std::to_string(target.x) + " " +
                                          std::to_string(target.y) + " " + std::to_string(target.z);
                EXPECT_LT(glm::length(at(l.end) - target), 0.001f) << where;
                expect_all_within_limits(where);
            }
        }
    }
}

// The pose is not reset between steps, so each reach starts from the result of the one before. One
// round of the four steps adds up to (0.01, 0.01, -0.01), and twelve steps make three rounds.
TEST_F(free_posing, a_dragged_hand_or_foot_keeps_its_elbow_or_knee_in_the_plane_it_bent_in) {
    // A straight limb has its three joints on one line and so spans no plane. These bends give
    // each limb a clear one before the drags begin.
    pose().turn("lower_arm_L", {60, 0, 0});
    pose().turn("lower_arm_R", {60, 0, 0});
    pose().turn("shin_L", {-50, 0, 0});
    pose().turn("shin_R", {-50, 0, 0});
    const glm::vec3 steps[] = {{0.03f, 0, 0}, {0, 0.03f, 0}, {0, 0, -0.03f}, {-0.02f, -0.02f, 0.02f}};
    for (const limb& l : limbs) {
        for (int i = 0; i < 12; ++i) {
            const glm::vec3 a = at(l.upper), m0 = at(l.mid);
            const glm::vec3 target = at(l.end) + steps[i % 4];
            ASSERT_TRUE(pose().reach(l.end, target));
            EXPECT_LT(glm::length(at(l.end) - target), 0.001f) << l.end << " step " << i;
            // n is the unit normal of the plane through the upper joint, the mid joint as it was
            // before the reach, and the target. The dot product with n is the new mid joint's
            // distance from that plane.
            const glm::vec3 n = glm::normalize(glm::cross(m0 - a, target - a));
            EXPECT_LT(std::abs(glm::dot(at(l.mid) - a, n)), 0.001f) << l.end << " step " << i << ": the bend left its plane";
        }
    }
    expect_all_within_limits("after the drags");
}

TEST_F(free_posing, a_target_out_of_reach_stretches_the_limb_straight_towards_it_and_never_past) {
    const glm::vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0.5f, -1, -0.5f}, {0, -1, 0}};
    for (const limb& l : limbs) {
        for (const glm::vec3& d : directions) {
            pose().reset_all();
            app->frame();
            const glm::vec3 a = at(l.upper);
            // Normalizing puts each target 3 m from the upper joint, whatever the direction's
            // length. reach() still has to return true: a target too far away is approached, not
            // refused.
            const glm::vec3 target = a + 3.0f * glm::normalize(d);
            ASSERT_TRUE(pose().reach(l.end, target));
            const glm::vec3 e = at(l.end) - a;
            const glm::vec3 axis = glm::normalize(target - a);
            const std::string where = std::string(l.end) + " along " + std::to_string(d.x) + " " + std::to_string(d.y) +
                                      " " + std::to_string(d.z);
            expect_all_within_limits(where);
            // A direction the upper joint's range forbids is not a straight-line case.
            const auto& edits = pose().capture().joints;
            const angle_range r = pose().limits().range(l.upper);
            const glm::vec3 ue = edits.at(l.upper);
            // An angle within 0.001 degrees of either end of its range counts as stopped there.
            // The limb then cannot be expected to point at the target, so the limits check above
            // is all that applies.
            if (glm::any(glm::lessThanEqual(ue, r.min_deg + 1e-3f)) || glm::any(glm::greaterThanEqual(ue, r.max_deg - 1e-3f)))
                continue;
            EXPECT_LT(glm::length(e - axis * glm::dot(e, axis)), 0.001f) << where << ": off the line";
            EXPECT_GT(glm::dot(e, axis), 0.0f) << where;
            EXPECT_LE(glm::length(e), glm::length(target - a)) << where;
            // Straight: as long as the bend's range lets the limb be.
            hinge_chain h{pose().joint(l.mid)->local_position(), pose().joint(l.end)->local_position(), edits.at(l.mid),
                          pose().limits().range(l.mid).min_deg.x, pose().limits().range(l.mid).max_deg.x};
            // The longest reach is found by sampling the hinge over its own range, not by assuming
            // that zero degrees is straightest. A range of 150 degrees gives 301 samples. The
            // chain carries the model's own bone offsets, so bones that are not in line are
            // measured as they are.
            float longest = 0.0f;
            for (float x = h.min_x_deg; x <= h.max_x_deg; x += 0.5f) longest = std::max(longest, hinge_reach(h, x));
            EXPECT_GT(glm::length(e), longest - 0.001f) << where << ": not stretched";
        }
    }
}

// One pose goes through 300 edits without a reset, so the limits must also hold for whatever
// earlier edits left behind. Every third step is a turn, which makes 100 turns and 200 reaches.
TEST_F(free_posing, no_joint_leaves_its_range_through_turns_or_reaches) {
    // The fixed seed repeats the run with one standard library. The standard fixes the numbers
    // mt19937 gives but not how uniform_real_distribution uses them, so a failing step number can
    // differ between libraries.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-400.0f, 400.0f), place(-1.5f, 2.5f);
    const auto names = pose().joint_names();
    for (int step = 0; step < 300; ++step) {
        if (step % 3 == 0) {
            const std::string& name = names[random() % names.size()];
            pose().turn(name, {angle(random), angle(random), angle(random)});
        } else {
            const char* effectors[] = {"hand_L", "hand_R", "foot_L", "foot_R", "head", "eyes", "hips"};
            pose().reach(effectors[random() % 7], {place(random) * 0.6f, place(random), place(random) * 0.6f});
        }
        if (step % 25 == 0) app->frame();
        // This looks at the stored edits. The loop after it reads the angles of all joints, edited
        // or not, with a slack of 0.01, and stops the test at the first failure.
        expect_all_within_limits("step " + std::to_string(step));
        for (const auto& name : names)
            ASSERT_TRUE(pose().limits().within(name, pose().joint_angles(name), 0.01f)) << name << " at step " << step;
    }
}

TEST_F(free_posing, a_bend_turns_the_way_bodies_do) {
    // A knee folds the shin backwards, an elbow the forearm forwards; the other way stays straight.
    const glm::vec3 foot = at("foot_L"), hand = at("hand_L");
    const glm::vec3 front = sys::_instance->m_girl->owner().world_rotation() * glm::vec3(0, 0, -1);
    pose().turn("shin_L", {-90, 0, 0});
    EXPECT_LT(glm::dot(at("foot_L") - foot, front), -0.2f);
    pose().turn("lower_arm_L", {90, 0, 0});
    EXPECT_GT(glm::dot(at("hand_L") - hand, front), 0.1f);
    // turn() sets an angle and does not add to it: 60 added to the -90 above would give -30, which
    // the knee's range allows. As a new value, 60 lies outside the range and is brought to its
    // nearer end, 0.
    pose().turn("shin_L", {60, 0, 0});
    pose().turn("lower_arm_L", {-60, 0, 0});
    EXPECT_EQ(pose().capture().joints.at("shin_L").x, 0.0f);
    EXPECT_EQ(pose().capture().joints.at("lower_arm_L").x, 0.0f);
}

TEST_F(free_posing, flipping_twice_gives_the_pose_back_and_copying_twice_equals_copying_once) {
    pose().turn("upper_arm_L", {30, 20, 60});
    pose().turn("spine", {-10, 15, 5});
    pose().reach("foot_R", at("foot_R") + glm::vec3(0.1f, 0.3f, -0.2f));
    pose().set_hand_preset(hand_side::left, "point");
    pose().set_hips_offset({0.05f, -0.1f, 0.02f});
    app->frame();
    const auto before = rotations();
    const glm::vec3 hips = at("hips");
    pose().mirror(mirror_mode::flip);
    app->frame();
    // The mirror plane goes through the figure's own x position c, not the world's origin, so x
    // becomes 2c - x. With c at 0.3, hips at 0.35 would end at 0.25.
    EXPECT_NEAR(at("hips").x, -hips.x + 2.0f * sys::_instance->m_girl->owner().world_position().x, 1e-4f);
    pose().mirror(mirror_mode::flip);
    app->frame();
    const auto after = rotations();
    const auto names = pose().joint_names();
    // Rotations are compared here instead of stored angles, since different Euler triples can
    // describe one rotation.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_LT(rotation_gap(before[i], after[i]), 1e-6f) << names[i];
    EXPECT_NEAR(glm::length(at("hips") - hips), 0.0f, 1e-5f);
    // Once every joint is an edit, two flips give the state back bit for bit.
    const pose_state twice = pose().capture();
    pose().mirror(mirror_mode::flip);
    pose().mirror(mirror_mode::flip);
    EXPECT_EQ(pose().capture(), twice);

    for (mirror_mode copy : {mirror_mode::left_to_right, mirror_mode::right_to_left}) {
        pose().mirror(copy);
        const pose_state once = pose().capture();
        pose().mirror(copy);
        EXPECT_EQ(pose().capture(), once);
    }
    // After right-to-left, the left arm mirrors the right one.
    const glm::vec3 r = pose().joint_angles("upper_arm_R"), l = pose().joint_angles("upper_arm_L");
    // Mirroring left and right keeps the turn about x and reverses those about y and z, so a right
    // arm at (30, -20, -60) gives a left one at (30, 20, 60). Changing a sign loses no bits, so
    // exact equality holds.
    EXPECT_EQ(l, glm::vec3(r.x, -r.y, -r.z));
    // Index 0 is the left hand and 1 the right. Curls carry no sign for the side, so mirrored
    // hands hold equal values although their finger joints turn opposite ways.
    EXPECT_EQ(pose().capture().hands[0], pose().capture().hands[1]);
}

TEST_F(free_posing, hand_shapes_set_the_fingers_and_a_finger_turned_by_hand_wins_until_the_next_shape) {
    ASSERT_TRUE(pose().set_hand_preset(hand_side::right, "fist"));
    EXPECT_FALSE(pose().set_hand_preset(hand_side::right, "claw"));
    app->frame();
    // A curl turns these fingers about z, positive on the right hand and negative on the left,
    // hence the -80 for the left hand below.
    for (const char* f : {"index_1_R", "middle_2_R", "pinky_1_R"}) EXPECT_GT(pose().joint_angles(f).z, 80.0f) << f;
    for (const auto& name : pose().joint_names()) EXPECT_TRUE(pose().limits().within(name, pose().joint_angles(name), 0.01f)) << name;
    ASSERT_TRUE(pose().set_hand_preset(hand_side::left, "point"));
    app->frame();
    EXPECT_EQ(pose().joint_angles("index_1_L").z, 0.0f);
    EXPECT_LT(pose().joint_angles("middle_1_L").z, -80.0f);
    pose().turn("index_1_R", {0, 0, 5});
    app->frame();
    EXPECT_NEAR(pose().joint("index_1_R")->local_euler_deg().z, 5.0f, 1e-4f);
    // A new shape drops the finger edit made above: if the 5 degrees survived, the joint would not
    // come back to 0.
    pose().set_hand_preset(hand_side::right, "open");
    app->frame();
    EXPECT_NEAR(pose().joint("index_1_R")->local_euler_deg().z, 0.0f, 1e-4f);
}

TEST_F(free_posing, an_enabled_angle_override_owns_its_joint_and_turning_the_joint_hands_it_over) {
    bone_angle* head = sys::_instance->m_girl->m_head;
    head->set_enabled(true);
    // The override's 30 and the edit's -20 about y differ in sign, so each reading below tells
    // which of the two drove the joint.
    head->m_angle = {0, 30, 0};
    app->frame();
    pose().turn("head", {10, -20, 0});
    app->frame();
    EXPECT_FALSE(head->enabled());
    EXPECT_NEAR(pose().joint("head")->local_euler_deg().y, -20.0f, 1e-3f);
    // The override switched on again wins; the edit stays in the state.
    head->set_enabled(true);
    head->m_angle = {0, 30, 0};
    app->frame();
    EXPECT_NEAR(pose().joint("head")->local_euler_deg().y, 30.0f, 1e-3f);
    EXPECT_EQ(pose().capture().joints.at("head"), glm::vec3(10, -20, 0));
    // Aiming the head releases it and the eyes.
    pose().reach("head", at("head") + glm::vec3(0.5f, 0.2f, -1.0f));
    EXPECT_FALSE(head->enabled());
    EXPECT_FALSE(sys::_instance->m_girl->m_eyes[0]->enabled());
}

TEST_F(free_posing, the_head_and_eyes_look_at_the_point_they_are_aimed_at) {
    // The face looks the way the eyes sit in front of the head joint.
    const float s = pose().joint("eye_L")->local_position().z > 0 ? 1.0f : -1.0f;
    const glm::quat figure = sys::_instance->m_girl->owner().world_rotation();
    // The offset is written in the figure's own frame and then rotated, so the target lies ahead
    // of the face whichever way she stands, about 15 degrees to the side and 11 up.
    const glm::vec3 target = at("head") + figure * glm::vec3(0.4f, 0.3f, 1.5f * s);
    ASSERT_TRUE(pose().reach("head", target));
    node* head = pose().joint("head");
    const glm::vec3 looks = head->world_rotation() * glm::vec3(0, 0, s);
    EXPECT_GT(glm::dot(glm::normalize(looks), glm::normalize(target - head->world_position())), 0.999f);
}

TEST_F(free_posing, taking_a_state_over_skips_unknown_joints_brings_angles_into_range_and_refuses_non_numbers) {
    pose_state s;
    s.joints["shin_L"] = {40, 0, 0};
    s.joints["tail"] = {1, 2, 3};
    // Curls run from 0 to 1, so the 2 has to come back as 1 and the -1 as 0.
    s.hands[1] = finger_curls{2, 0.5f, 0.5f, 0.5f, -1};
    s.hips_offset = {0, 0.1f, 0};
    ASSERT_TRUE(pose().apply(s));
    EXPECT_EQ(pose().capture().joints.count("tail"), 0u);
    EXPECT_EQ(pose().capture().joints.at("shin_L"), glm::vec3(0, 0, 0));
    EXPECT_EQ((*pose().capture().hands[1])[0], 1.0f);
    EXPECT_EQ((*pose().capture().hands[1])[4], 0.0f);
    const pose_state kept = pose().capture();
    pose_state bad = kept;
    // Every ordered comparison with NaN is false, so it cannot be brought into a range like the 40
    // above. The whole state is refused and the old one stays.
    bad.joints["neck"] = {NAN, 0, 0};
    EXPECT_FALSE(pose().apply(bad));
    EXPECT_EQ(pose().capture(), kept);
    // A captured state applied again is the same state (what an edit history relies on).
    ASSERT_TRUE(pose().apply(kept));
    EXPECT_EQ(pose().capture(), kept);
}

TEST_F(free_posing, script_lines_pose_read_back_and_fail_on_a_joint_the_model_lacks) {
    std::ostringstream out;
    script_runner runner(*app, out);
    ASSERT_EQ(runner.run_text("pose on\njoint lower_arm_R\nturn lower_arm_R 45 0 0\nhand left fist\n"
                              "mirror flip\nread-joint lower_arm_L\n"),
              0);
    // read-joint prints the world position first and the angles after it, so v[3] is the x angle.
    // Reading begins at the start of the output, so the commands before it must print nothing.
    float v[6];
    std::istringstream line(out.str());
    for (float& f : v) line >> f;
    ASSERT_TRUE(line) << out.str();
    EXPECT_NEAR(v[3], 45.0f, 1e-4f);
    EXPECT_NEAR(v[4], 0.0f, 1e-4f);
    EXPECT_NEAR(v[0], at("lower_arm_L").x, 1e-5f);
    // The lines cover an unknown joint, effector, side or mode word, too few numbers, and NaN.
    // Each must give 2, where a good script gives 0.
    for (const char* bad : {"turn tail 1 2 3", "joint tail", "read-joint tail", "reach elbow 0 1 0", "hand middle fist",
                            "turn head 1 2", "mirror up", "pose maybe", "turn head 1 NaN 3"})
        EXPECT_EQ(runner.run_text(bad), 2) << bad;
}

}  // namespace
}  // namespace lumetta

namespace lumetta {
namespace {

struct pose_mode_view : testing::running_studio {
    ui_pose& mode() { return *app->scene().root().get_in_children<ui_pose>(true); }
    girl_pose& pose() { return *mode().current_pose(); }
    // The result holds for the current camera and pose, so it has to be taken again after either
    // one moves.
    glm::vec2 on_screen(const std::string& joint) {
        const glm::ivec2 res = app->services().screen.resolution();
        const glm::vec3 p = sys::_instance->m_player_cam->world_to_screen_point(pose().joint(joint)->world_position(), res);
        return {p.x, p.y};
    }
    void tap(glm::vec2 p) { act("tap", std::to_string(p.x) + " " + std::to_string(p.y)); }
};

TEST_F(pose_mode_view, the_pose_tool_enters_pose_mode_a_tap_picks_the_joint_under_it_and_the_sliders_turn_it) {
    press("tool/pose");
    ASSERT_TRUE(mode().m_on);
    node* panel = mode().m_panel;
    ASSERT_TRUE(panel && panel->active_in_hierarchy());
    for (const char* joint : {"hand_R", "shin_L", "head"}) {
        // Aim a little off the joint along its bone, where only that bone's volume lies.
        tap(on_screen(joint));
        EXPECT_EQ(mode().m_selected, joint);
    }
    tap(on_screen("head") + glm::vec2(600.0f, 0.0f));  // empty backdrop: the selection stays
    EXPECT_EQ(mode().m_selected, "head");
    tap(on_screen("lower_arm_L"));
    ASSERT_EQ(mode().m_selected, "lower_arm_L");
    slide("posing_panel/Content/List/angles/X", 70.0f);
    EXPECT_NEAR(pose().capture().joints.at("lower_arm_L").x, 70.0f, 0.01f);
    slide("posing_panel/Content/List/angles/X", -40.0f);  // an elbow does not bend backwards
    EXPECT_EQ(pose().capture().joints.at("lower_arm_L").x, 0.0f);
    press("posing_panel/Content/List/hand_R/fist");
    EXPECT_EQ(pose().capture().hands[1], hand_shape::preset("fist"));
    // Off to the character panel and back: the pose tool brings the pose panel back, still posing.
    press("tool/girl");
    node* character = app->scene().root().find("studio/ui/girl_panel");
    ASSERT_TRUE(character->active_self());
    press("tool/pose");
    EXPECT_TRUE(mode().m_on);
    // Switching tools keeps both the mode and the selection, while closing the posing panel,
    // further down, ends both.
    EXPECT_EQ(mode().m_selected, "lower_arm_L");
    EXPECT_TRUE(panel->active_self());
    EXPECT_FALSE(character->active_self());
    // Starting from a preset, from the pose panel itself: the list opens over it, and its close
    // comes back to the pose panel, pose mode still on.
    press("posing_panel/Content/List/start/presets");
    // The two names are easy to mix up: pose_panel is the list of presets, and posing_panel is the
    // joint editor it opens over.
    node* presets = app->scene().root().find("studio/ui/pose_panel");
    ASSERT_TRUE(presets->active_self());
    press("pose_panel/Content/List/sit");
    EXPECT_EQ(sys::_instance->m_girl->m_poser, "sit");
    press("pose_panel/close");
    EXPECT_FALSE(presets->active_self());
    EXPECT_TRUE(mode().m_on);
    const auto stack = panels_in_stacking_order(*app->scene().root().find("studio/ui"));
    // The stacking order runs from bottom to top, so the search goes backwards: the first active
    // panel it meets is the one in front.
    const auto top = std::find_if(stack.rbegin(), stack.rend(), [](node* n) { return n->active_self(); });
    ASSERT_NE(top, stack.rend());
    EXPECT_EQ((*top)->name(), "posing_panel");
    press("posing_panel/close");
    EXPECT_FALSE(mode().m_on);
    EXPECT_TRUE(mode().m_selected.empty());
    // A light nearer than the figure along the tap still opens the light editor.
    press("tool/pose");
    light* lamp = sys::_instance->add_light(light_type::point);
    const glm::vec3 cam = sys::_instance->m_player_cam->owner().world_position();
    const glm::vec3 chest = pose().joint("chest")->world_position();
    // The lamp sits on the line from the chest to the camera, 40 percent of the way, so it
    // projects onto the same pixel as the chest but is nearer. A tap there could mean either one,
    // and the light must win.
    lamp->owner().set_world_position(chest + 0.4f * (cam - chest));
    app->frame();
    const glm::ivec2 res = app->services().screen.resolution();
    const glm::vec3 at_lamp = sys::_instance->m_player_cam->world_to_screen_point(lamp->owner().world_position(), res);
    tap({at_lamp.x, at_lamp.y});
    EXPECT_TRUE(mode().m_selected.empty());
    EXPECT_EQ(sys::_instance->m_ui_player->m_picked_light, lamp);
    press("light_panel/close");
    press("posing_panel/close");
    // Out of pose mode a tap on the figure picks nothing.
    tap(on_screen("head"));
    EXPECT_TRUE(mode().m_selected.empty());
}

TEST_F(pose_mode_view, dragging_a_hand_marker_reaches_for_the_finger_and_dragging_a_ring_turns_the_joint) {
    const auto drag = [this](glm::vec2 a, glm::vec2 b) {
        act("drag", std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(b.x) + " " + std::to_string(b.y));
    };
    const glm::vec3 camera_angles = sys::_instance->m_player_cam->owner().get<bone_angle>()->m_angle;
    press("tool/pose");
    const glm::vec2 from = on_screen("hand_R"), to = from + glm::vec2(-40.0f, 90.0f);
    drag(from, to);
    app->frame();
    EXPECT_EQ(mode().m_selected, "hand_R");
    EXPECT_LT(glm::length(on_screen("hand_R") - to), 3.0f) << "the hand did not follow the finger";
    EXPECT_EQ(sys::_instance->m_player_cam->owner().get<bone_angle>()->m_angle, camera_angles) << "the drag turned the view";
    for (const auto& [name, e] : pose().capture().joints) EXPECT_TRUE(pose().limits().within(name, e)) << name;
    // Now selected, the hand shows its rings around the marker; a press anywhere in a finger's
    // width of the marker still reaches (here well off its centre).
    const glm::ivec2 res = app->services().screen.resolution();
    // reach_core is a fraction of the screen height, so multiplying by res.y gives pixels. The
    // factor 0.8 keeps the press inside that zone at any resolution.
    const float finger = 0.8f * pose_drag::reach_core * static_cast<float>(res.y);
    const glm::vec2 again = on_screen("hand_R") + glm::vec2(finger, 0.0f), further = again + glm::vec2(30.0f, -60.0f);
    drag(again, further);
    app->frame();
    EXPECT_LT(glm::length(on_screen("hand_R") - further), 3.0f) << "a press near the selected hand's marker did not reach";
    const auto screen = [&](glm::vec3 p) {
        const glm::vec3 s = sys::_instance->m_player_cam->world_to_screen_point(p, res);
        return glm::vec2(s.x, s.y);
    };
    // Its rings stay outside that middle, whatever the framing: the wrist's z ring still turns it.
    {
        node* hand = pose().joint("hand_R");
        const glm::vec3 c = hand->world_position();
        // The rings lie in the parent's frame, the one a local rotation is expressed in. Points on
        // a ring are therefore built in that frame and then rotated into the world.
        const glm::quat frame = hand->parent()->world_rotation();
        const float r = pose_markers::gizmo_radius_m("hand_R", c, *sys::_instance->m_player_cam, res);
        const glm::quat turned_from = hand->local_rotation();
        // From (0, -r) to (r, 0) is a quarter circle about z. A turn leaves the wrist where it is
        // while a reach moves it, so the two checks below tell the cases apart.
        drag(screen(c + frame * glm::vec3(0, -r, 0)), screen(c + frame * glm::vec3(r, 0, 0)));
        app->frame();
        EXPECT_GT(rotation_gap(turned_from, hand->local_rotation()), 1e-3f) << "the hand's ring did not turn the wrist";
        EXPECT_LT(glm::length(hand->world_position() - c), 0.01f) << "the ring drag reached instead";  // the clip breathes
    }

    // A ring of the selected joint: grab it on its rim and sweep round the joint.
    tap(on_screen("upper_arm_L"));
    ASSERT_EQ(mode().m_selected, "upper_arm_L");
    const glm::quat before = pose().joint("upper_arm_L")->local_rotation();
    node* arm = pose().joint("upper_arm_L");
    const glm::vec3 c = arm->world_position();
    const glm::quat frame = arm->parent()->world_rotation();
    const float r = pose_markers::gizmo_radius_m("upper_arm_L", c, *sys::_instance->m_player_cam, res);
    // The z ring (in the parent's x-y plane) faces the camera: its rim is plain on screen.
    const glm::vec2 rim = screen(c + frame * glm::vec3(0, -r, 0));
    const glm::vec2 later = screen(c + frame * glm::vec3(r, 0, 0));
    drag(rim, later);
    app->frame();
    EXPECT_GT(rotation_gap(before, pose().joint("upper_arm_L")->local_rotation()), 1e-3f) << "the ring did not turn the joint";
    // The quarter sweep may ask for more than the joint allows, and the stored edit must still lie
    // in range.
    EXPECT_TRUE(pose().limits().within("upper_arm_L", pose().capture().joints.at("upper_arm_L")));
}

}  // namespace
}  // namespace lumetta
