// Placing the skinned strip in a scene: the node hierarchy, the skinned mesh and the animator.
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

// Each call builds and loads a new asset, so a test may damage its own copy. EXPECT is used
// because gtest's ASSERT macros need a void function; after a failed load the caller gets a null
// pointer.
std::shared_ptr<model_asset> strip_asset() {
    const auto bytes = testing::make_skinned_strip().builder.glb();
    load_result r = load_gltf_memory(bytes.data(), bytes.size(), "strip.glb");
    EXPECT_TRUE(r.asset) << r.error;
    return r.asset;
}

struct instance_test : ::testing::Test {
    instance_test() { log.set_echo_to_stderr(false); }
    engine_log log;
    // The world is constructed with the log, so log must stay declared above it: members are built
    // in declaration order and destroyed in reverse.
    world w{log};
};

TEST_F(instance_test, builds_one_node_per_gltf_node_below_the_parent) {
    auto asset = strip_asset();
    node* holder = w.create_node("girls")->create_child("mannequin_wood");
    // Set before the model is placed, so that the head's layer of 4 below shows that new nodes
    // take over the parent's layer.
    holder->set_layer(4);
    node* root = instantiate_model(w, *asset, holder, log);
    ASSERT_EQ(root, holder);
    ASSERT_EQ(holder->child_count(), 1u);
    node* head = holder->find("mannequin/armature/hips/spine/head");
    ASSERT_TRUE(head);
    node* body = holder->find("mannequin/armature/body");
    ASSERT_TRUE(body);
    EXPECT_EQ(holder->find("mannequin/armature")->child(0)->name(), "hips");  // glTF child order kept
    EXPECT_EQ(head->layer(), 4);

    for (const char* path : {"mannequin", "mannequin/armature/hips"}) {
        const node* n = holder->find(path);
        // Asset nodes are found by file index: 0 is the mannequin and 2 the hips.
        const model_node& src = asset->nodes[path == std::string("mannequin") ? 0 : 2];
        EXPECT_EQ(n->local_position(), src.translation) << path;
        EXPECT_EQ(n->local_rotation(), src.rotation) << path;
        EXPECT_EQ(n->local_scale(), src.scale) << path;
    }

    const skinned_mesh* sm = body->get<skinned_mesh>();
    ASSERT_TRUE(sm);
    ASSERT_EQ(sm->parts.size(), 1u);
    // Equal pointers mean that the instance shares the asset's geometry instead of duplicating it.
    EXPECT_EQ(sm->parts[0].geometry, asset->meshes[0].primitives[0].geometry);
    ASSERT_EQ(sm->materials.size(), 1u);
    EXPECT_EQ(sm->materials[0].name, "skin");
    EXPECT_EQ(sm->parts[0].material, 0);
    ASSERT_EQ(sm->joints.size(), 3u);
    EXPECT_EQ(sm->joints[0], holder->find("mannequin/armature/hips"));
    EXPECT_EQ(sm->joints[2], head);
    EXPECT_EQ(sm->inverse_bind, asset->skins[0].inverse_bind);
    EXPECT_EQ(sm->blend_shape_names, (std::vector<std::string>{"blink", "smile"}));
    // The asset keeps the glTF fraction and instantiation scales it by 100, so smile's 0.25
    // becomes 25.
    EXPECT_EQ(sm->weights(), (std::vector<float>{0.0f, 25.0f}));  // glTF 0.25 in engine units

    const animator* anim = holder->get<animator>();
    ASSERT_TRUE(anim);
    ASSERT_EQ(anim->state_count(), 2);
    EXPECT_EQ(anim->state_name(0), "stand");
    EXPECT_EQ(anim->state_name(1), "wave");
}

TEST_F(instance_test, makes_a_root_named_after_the_file_without_a_parent) {
    auto asset = strip_asset();
    node* root = instantiate_model(w, *asset, nullptr, log);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "strip");
    EXPECT_EQ(root->parent(), &w.root());
    EXPECT_TRUE(root->get<animator>());
    EXPECT_TRUE(root->find("mannequin/armature/body"));
}

TEST_F(instance_test, refuses_an_asset_whose_indices_do_not_hold_and_creates_nothing) {
    auto asset = strip_asset();
    // The strip has six nodes, so valid joint indices run from 0 to 5.
    asset->skins[0].joints[1] = 40;
    node* holder = w.create_node("holder");
    EXPECT_EQ(instantiate_model(w, *asset, holder, log), nullptr);
    // The bad index must be found before the first node is made, or the holder would keep part of
    // a model.
    EXPECT_EQ(holder->child_count(), 0u);
    EXPECT_TRUE(log.contains("strip.glb: cannot place the model in the scene: skin 'armature' has joint 40"));
}

// A template copy must skin and animate its own bones, not the template's.
TEST_F(instance_test, a_copy_of_the_model_points_at_its_own_nodes) {
    auto asset = strip_asset();
    node* tmpl = w.template_root().create_child("mannequin_template");
    ASSERT_TRUE(instantiate_model(w, *asset, tmpl, log));
    node* copy = w.instantiate(*tmpl, nullptr);
    const skinned_mesh* sm = copy->find("mannequin/armature/body")->get<skinned_mesh>();
    // Joints are node pointers, so the copy has to remap them to its own hierarchy; a plain member
    // copy would still point into the template.
    EXPECT_EQ(sm->joints[2], copy->find("mannequin/armature/hips/spine/head"));

    copy->get<animator>()->set_trigger("wave");
    w.step(0.5f);  // the wave's spine lean is held for the whole clip
    const node* spine_copy = copy->find("mannequin/armature/hips/spine");
    const node* spine_template = tmpl->find("mannequin/armature/hips/spine");
    // The lean is 20 degrees, so 19 leaves a little slack, and the absolute value accepts either
    // sign.
    EXPECT_GT(std::abs(spine_copy->local_euler_deg().x), 19.0f);
    // The exact identity shows that the animator did not pose the template's spine.
    EXPECT_EQ(spine_template->local_rotation(), glm::quat(1, 0, 0, 0));
}

}  // namespace
}  // namespace lumetta
