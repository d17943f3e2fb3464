// Dressing a character in outfit parts: joints bound by name to the character's skeleton (never to
// another part's), the part's unused joint copies removed, handles in attach order, detaching, and
// copies of a dressed character that keep to their own parts.
#include <gtest/gtest.h>

#include "platform/cloth/cloth_avatar.h"
#include "platform/engine_log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

// A character whose skin uses hips and thigh, with a helper node "prop" no skin uses.
struct dressing : ::testing::Test {
    engine_log log;
    world w{log};
    node* character = nullptr;
    node* hips = nullptr;
    node* thigh = nullptr;
    node* prop = nullptr;
    cloth_avatar* avatar = nullptr;

    dressing() {
        log.set_echo_to_stderr(false);
        character = w.create_node("girl");
        node* armature = w.create_node("armature", character);
        hips = w.create_node("hips", armature);
        hips->set_local_position({0, 1, 0});
        thigh = w.create_node("thigh", hips);
        prop = w.create_node("prop", character);
        auto& body = w.create_node("body", armature)->add_component<skinned_mesh>();
        body.joints = {hips, thigh};
        avatar = &character->add_component<cloth_avatar>();
    }

    // A part template as a file gives it: its own copy of the joints it is skinned to.
    node* part_template(const std::string& name, const std::vector<std::string>& joint_names) {
        node* root = w.create_node(name, &w.template_root());
        node* armature = w.create_node("armature", root);
        auto& mesh = w.create_node(name + "_mesh", armature)->add_component<skinned_mesh>();
        node* under = armature;
        for (const std::string& j : joint_names) {
            // hips and thigh chained as in the skeleton, the others beside them
            node* n = w.create_node(j, j == "thigh" ? under : armature);
            if (j == "hips") under = n;
            mesh.joints.push_back(n);
        }
        return root;
    }
    static skinned_mesh& garment(node& part) { return *part.get_in_children<skinned_mesh>(true); }
};

TEST_F(dressing, joints_bind_by_name_and_the_parts_own_copies_go) {
    node* tmpl = part_template("skirt", {"hips", "thigh", "tail", "prop"});
    node* seen = nullptr;
    const int handle = avatar->attach_part(*tmpl, [&](node& part) { seen = &part; });
    node* part = avatar->part(handle);
    ASSERT_TRUE(part);
    EXPECT_EQ(seen, part);
    EXPECT_EQ(part->parent(), character);
    const skinned_mesh& g = garment(*part);
    ASSERT_EQ(g.joints.size(), 4u);
    EXPECT_EQ(g.joints[0], hips);
    EXPECT_EQ(g.joints[1], thigh);
    EXPECT_EQ(g.joints[2]->parent()->parent(), part) << "a joint the character lacks stays the part's own";
    EXPECT_EQ(g.joints[3], prop) << "a node of that name serves when no skin uses one";
    EXPECT_TRUE(log.contains("'tail'"));

    w.step(1.0f / 60.0f);
    EXPECT_EQ(part->find("armature/hips"), nullptr) << "joint copies nothing uses are removed";
    EXPECT_NE(part->find("armature/tail"), nullptr);
    EXPECT_NE(part->find("armature/skirt_mesh"), nullptr);
    // The template itself is untouched.
    EXPECT_EQ(garment(*tmpl).joints[0], tmpl->find("armature/hips"));
}

TEST_F(dressing, parts_take_handles_in_attach_order_and_detach) {
    node* top = part_template("top", {"hips"});
    node* skirt = part_template("skirt", {"hips", "thigh"});
    const int a = avatar->attach_part(*top);
    const int b = avatar->attach_part(*skirt);
    const int c = avatar->attach_part(*top);  // the same part twice: two copies
    EXPECT_EQ(avatar->parts(), (std::vector<int>{a, b, c}));
    EXPECT_TRUE(a < b && b < c && a > 0);
    const auto& children = character->children();
    ASSERT_EQ(children.size(), 5u);  // armature, prop, then the parts in order
    EXPECT_EQ(children[2].get(), avatar->part(a));
    EXPECT_EQ(children[3].get(), avatar->part(b));
    EXPECT_EQ(children[4].get(), avatar->part(c));
    EXPECT_EQ(children[3]->name(), "skirt");

    EXPECT_TRUE(avatar->detach_part(b));
    EXPECT_EQ(avatar->parts(), (std::vector<int>{a, c}));
    w.step(1.0f / 60.0f);
    EXPECT_EQ(avatar->part(b), nullptr);
    EXPECT_EQ(character->child_count(), 4u);
    EXPECT_FALSE(avatar->detach_part(b));
    EXPECT_FALSE(avatar->detach_part(99));
}

TEST_F(dressing, a_part_never_binds_to_the_joints_of_another_part) {
    const int first = avatar->attach_part(*part_template("cape", {"hips", "tail"}));
    const int second = avatar->attach_part(*part_template("belt", {"tail"}));
    node* first_tail = garment(*avatar->part(first)).joints[1];
    node* second_tail = garment(*avatar->part(second)).joints[0];
    EXPECT_NE(first_tail, second_tail);
    EXPECT_EQ(second_tail->parent()->parent(), avatar->part(second));
}

TEST_F(dressing, a_copy_of_a_dressed_character_holds_its_own_parts) {
    // Dressed characters can serve as templates too: the copy's avatar must name the copy's parts.
    const int handle = avatar->attach_part(*part_template("skirt", {"hips"}));
    w.step(1.0f / 60.0f);
    node* copy = w.instantiate(*character);
    auto* copied = copy->get<cloth_avatar>();
    ASSERT_TRUE(copied);
    ASSERT_TRUE(copied->part(handle));
    EXPECT_EQ(copied->part(handle)->parent(), copy);
    EXPECT_TRUE(copied->detach_part(handle));
    w.step(1.0f / 60.0f);
    EXPECT_NE(avatar->part(handle), nullptr) << "detaching from the copy leaves the original dressed";
}

}  // namespace
}  // namespace lumetta
