/*
 * Steps a small scene world to check that bone_angle replaces the rotation an animation wrote to
 * the same node. The fixture puts a pose writer and a bone_angle on one node, so each world step
 * runs both, and the tests then read the node's local rotation. Sign-insensitive quaternion checks
 * are used because q and -q are the same rotation.
 */
#include <gtest/gtest.h>

#include "core/bone_angle.h"
#include "platform/engine_log.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

// Stands in for a playing animation: writes a pose rotation in the animation phase.
struct pose_writer : component_base<pose_writer> {
    // One radian gives w = cos(0.5), about 0.88, so a pose left in place fails the identity check,
    // which expects |w| near 1.
    void animate(float) override { owner().set_local_rotation(glm::angleAxis(1.0f, glm::vec3(1, 0, 0))); }
};

glm::vec3 turn(const glm::quat& q, glm::vec3 v) { return q * v; }

struct angle_override : ::testing::Test {
    // Must stay declared before the world, which is constructed from it and destroyed first.
    engine_log log;
    world w{log};
    node* n = nullptr;
    bone_angle* angle = nullptr;
    angle_override() {
        log.set_echo_to_stderr(false);
        n = w.create_node("head");
        n->add_component<pose_writer>();
        angle = &n->add_component<bone_angle>();
    }
};

TEST_F(angle_override, wins_over_the_animation_every_frame) {
    angle->m_angle = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        w.step(1.0f / 60);
        EXPECT_NEAR(std::abs(n->local_rotation().w), 1.0f, 1e-6f);
    }
}

TEST_F(angle_override, quarter_turns_follow_the_stated_axes) {
    struct tcase {
        glm::vec3 angle, in, out;
    };
    // y about up; x about left (-X), so a positive pitch tips forward (+z) downward; z about forward.
    for (const tcase& t : std::vector<tcase>{{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                                             {{90, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                             {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                                             {{0, 450, 0}, {0, 0, 1}, {1, 0, 0}}}) {
        angle->m_angle = t.angle;
        w.step(1.0f / 60);
        const glm::vec3 got = turn(n->local_rotation(), t.in);
        EXPECT_NEAR(got.x, t.out.x, 1e-5f);
        EXPECT_NEAR(got.y, t.out.y, 1e-5f);
        EXPECT_NEAR(got.z, t.out.z, 1e-5f);
    }
}

TEST_F(angle_override, composes_yaw_after_pitch) {
    angle->m_angle = {30, 40, 0};
    w.step(1.0f / 60);
    const glm::quat yaw = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
    const glm::quat pitch = glm::angleAxis(glm::radians(30.0f), glm::vec3(-1, 0, 0));
    EXPECT_NEAR(std::abs(glm::dot(n->local_rotation(), yaw * pitch)), 1.0f, 1e-6f);
    // With 30 and 40 degrees the two orders give a dot product of about 0.984, so the 0.9999 bound
    // tells them apart.
    EXPECT_LT(std::abs(glm::dot(n->local_rotation(), pitch * yaw)), 0.9999f);
}

TEST_F(angle_override, switching_off_or_hiding_zeroes_angles_and_rotation_for_good) {
    angle->m_angle = {10, 20, 30};
    w.step(1.0f / 60);
    angle->set_enabled(false);
    // No step runs in between, so switching off must itself clear both angles and rotation.
    EXPECT_EQ(angle->m_angle, glm::vec3(0));
    EXPECT_NEAR(std::abs(n->local_rotation().w), 1.0f, 1e-6f);
    angle->set_enabled(true);
    w.step(1.0f / 60);
    EXPECT_EQ(angle->m_angle, glm::vec3(0));  // earlier angles are not restored

    node* parent = w.create_node("parent");
    node* child = w.create_node("eye", parent);
    auto& eye = child->add_component<bone_angle>();
    eye.m_angle = {5, 5, 5};
    // Hiding the parent must reach the child's component, even though no frame has run since it
    // was added.
    parent->set_active(false);
    EXPECT_EQ(eye.m_angle, glm::vec3(0));
}

}  // namespace
}  // namespace lumetta
