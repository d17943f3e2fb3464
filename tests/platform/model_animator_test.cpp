// The animator on the skinned strip's clips: default state, triggers, cross-fades and looping.
// Scene-space values of the clips (see gltf_fixture.h): "stand" moves the hips from y 0 to 0.1
// over 1 s and holds the spine straight; "wave" turns the head about Z 0 -> 90 -> 0 deg over 2 s,
// leans the spine -20 deg about X, animates the body's weights and steps the hips to y 0.2 at 1 s.
#include <gtest/gtest.h>

#include "platform/engine_log.h"
#include "platform/model/animator.h"
#include "platform/model/gltf_loader.h"
#include "platform/model/model_instance.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "support/gltf_fixture.h"

namespace lumetta {
namespace {

struct animator_test : ::testing::Test {
    animator_test() {
        log.set_echo_to_stderr(false);
        const auto bytes = testing::make_skinned_strip().builder.glb();
        load_result r = load_gltf_memory(bytes.data(), bytes.size(), "strip.glb");
        holder = w.create_node("mannequin_wood");
        instantiate_model(w, *r.asset, holder, log);
        anim = holder->get<animator>();
        hips = holder->find("mannequin/armature/hips");
        spine = hips->find("spine");
        head = spine->find("head");
        body = holder->find("mannequin/armature/body")->get<skinned_mesh>();
    }

    // Angle of a node's rotation about `axis`, in degrees (signed).
    static float angle_about(const node* n, const glm::vec3& axis) {
        const glm::quat q = n->local_rotation();
        return glm::degrees(2.0f * std::atan2(glm::dot(glm::vec3(q.x, q.y, q.z), axis), q.w));
    }

    engine_log log;
    world w{log};
    node* holder = nullptr;
    animator* anim = nullptr;
    node *hips = nullptr, *spine = nullptr, *head = nullptr;
    skinned_mesh* body = nullptr;
};

TEST_F(animator_test, plays_the_first_clip_until_triggered) {
    anim->evaluate(0.5f);
    EXPECT_EQ(anim->state_name(anim->current_state()), "stand");
    EXPECT_NEAR(hips->local_position().y, 0.05f, 1e-5f);
    EXPECT_NEAR(hips->local_position().z, -0.5f, 1e-5f);
}

TEST_F(animator_test, a_trigger_before_anything_plays_switches_at_once) {
    anim->set_trigger("wave");
    EXPECT_FALSE(anim->fading());
    anim->evaluate(0.5f);
    EXPECT_NEAR(angle_about(head, {0, 0, 1}), 45.0f, 1e-3f);
    EXPECT_NEAR(angle_about(spine, {1, 0, 0}), -20.0f, 1e-3f);
}

TEST_F(animator_test, clips_loop_and_step_keys_hold) {
    anim->set_trigger("wave");
    anim->evaluate(2.5f);  // wraps to 0.5 s
    EXPECT_NEAR(anim->current_time_s(), 0.5f, 1e-5f);
    EXPECT_NEAR(angle_about(head, {0, 0, 1}), 45.0f, 1e-3f);
    EXPECT_NEAR(hips->local_position().y, 0.0f, 1e-6f);  // the step key at 1 s is not reached yet
    EXPECT_NEAR(body->weight(0), 50.0f, 1e-3f);
    EXPECT_NEAR(body->weight(1), 25.0f, 1e-3f);
    anim->evaluate(0.499f);
    EXPECT_NEAR(hips->local_position().y, 0.0f, 1e-6f);
    anim->evaluate(0.002f);
    EXPECT_NEAR(hips->local_position().y, 0.2f, 1e-6f);
}

TEST_F(animator_test, cross_fade_blends_both_clips_and_rest_values_at_its_midpoint) {
    anim->evaluate(0.25f);  // stand at 0.25 s
    anim->set_trigger("wave");
    EXPECT_TRUE(anim->fading());
    anim->evaluate(0.125f);  // half of the 0.25 s fade
    // Both clips animate the spine: straight and -20 deg.
    EXPECT_NEAR(angle_about(spine, {1, 0, 0}), -10.0f, 1e-3f);
    // Both animate the hips: stand at 0.375 s (y 0.0375), wave's step at 0.125 s (y 0).
    EXPECT_NEAR(hips->local_position().y, 0.01875f, 1e-5f);
    // Only wave turns the head (11.25 deg at 0.125 s) and sets weights (12.5, 6.25); the other
    // side of the blend is the rest pose: no turn, the mesh's weights (0, 25).
    EXPECT_NEAR(angle_about(head, {0, 0, 1}), 5.625f, 1e-3f);
    EXPECT_NEAR(body->weight(0), 6.25f, 1e-3f);
    EXPECT_NEAR(body->weight(1), 15.625f, 1e-3f);

    anim->evaluate(0.125f);
    EXPECT_FALSE(anim->fading());
    EXPECT_NEAR(angle_about(spine, {1, 0, 0}), -20.0f, 1e-3f);
    EXPECT_NEAR(angle_about(head, {0, 0, 1}), 22.5f, 1e-3f);
}

TEST_F(animator_test, unknown_or_current_triggers_change_nothing) {
    anim->evaluate(0.25f);
    anim->set_trigger("dance");
    anim->set_trigger("stand");  // already playing: not restarted
    EXPECT_FALSE(anim->fading());
    anim->evaluate(0.25f);
    EXPECT_EQ(anim->state_name(anim->current_state()), "stand");
    EXPECT_NEAR(anim->current_time_s(), 0.5f, 1e-5f);
    EXPECT_NEAR(hips->local_position().y, 0.05f, 1e-5f);
}

// Expression sliders and angle overrides write the same properties; a clip that does not animate
// them must leave them alone once its fade is over.
TEST_F(animator_test, after_fading_out_of_a_clip_what_only_it_animated_rests_and_stays_free) {
    anim->set_trigger("wave");
    anim->evaluate(1.0f);
    anim->set_trigger("stand");
    anim->evaluate(0.1f);
    anim->evaluate(0.2f);  // past the fade's end
    EXPECT_FALSE(anim->fading());
    EXPECT_NEAR(angle_about(head, {0, 0, 1}), 0.0f, 1e-3f);
    EXPECT_NEAR(body->weight(0), 0.0f, 1e-4f);
    EXPECT_NEAR(body->weight(1), 25.0f, 1e-4f);

    body->set_weight(0, 70.0f);
    head->set_local_euler_deg({0.0f, 30.0f, 0.0f});
    anim->evaluate(0.5f);
    EXPECT_FLOAT_EQ(body->weight(0), 70.0f);
    EXPECT_NEAR(head->local_euler_deg().y, 30.0f, 1e-3f);
}

TEST_F(animator_test, the_world_animates_it_every_frame) {
    anim->set_trigger("wave");
    for (int i = 0; i < 30; ++i) w.step(1.0f / 60.0f);
    EXPECT_NEAR(angle_about(head, {0, 0, 1}), 45.0f, 0.01f);
}

}  // namespace
}  // namespace lumetta
