/*
 * Checks when and in what order a world calls its components, and how its node tree is copied,
 * rearranged, searched and transformed. A component that writes "tag:event" strings into one
 * journal held by the fixture turns call order into a list that can be compared. The lifecycle
 * tests build nodes, clear the journal to drop the calls that setup caused, advance time with
 * step() and compare what was written since. The tree and transform tests read the nodes directly.
 */
#include <gtest/gtest.h>

#include <thread>

#include <glm/gtc/epsilon.hpp>

#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

// Records every lifecycle call into a shared journal.
struct journal_component : component_base<journal_component> {
    // Not owned, and note() uses it without a null check, so it must be set before the first
    // lifecycle call.
    std::vector<std::string>* journal = nullptr;
    std::string tag;
    journal_component* partner = nullptr;  // a reference that instantiate must remap
    node* target = nullptr;
    void note(const char* what) { journal->push_back(tag + ":" + what); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void animate(float) override { note("animate"); }
    void late_update() override { note("late"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
    // A copy starts out holding the template's pointers. Those leading into the copied subtree are
    // switched to their counterparts, and those leading elsewhere keep their value.
    void remap(const reference_map& refs) override {
        refs.fix(partner);
        refs.fix(target);
    }
};

struct scene_graph : ::testing::Test {
    // Comes before the world because the world is constructed with a reference to it.
    engine_log log;
    world w{log};
    std::vector<std::string> journal;
    scene_graph() { log.set_echo_to_stderr(false); }
    journal_component& add(node* n, std::string tag) {
        // Filled in before attaching, because attaching to an active node calls on_enable at once
        // and that already writes to the journal. The reference stays good after the move, which
        // hands over ownership and leaves the object where it is.
        auto owned = std::make_unique<journal_component>();
        owned->journal = &journal;
        owned->tag = std::move(tag);
        auto& c = *owned;
        n->attach(std::move(owned));
        return c;
    }
};

TEST_F(scene_graph, frame_runs_start_update_animation_late_in_order_and_start_waits_for_next_frame) {
    node* n = w.create_node("a");
    add(n, "a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:enable"}));  // enable at once
    journal.clear();
    w.step(1.0f / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:start", "a:update", "a:animate", "a:late"}));
}

TEST_F(scene_graph, showing_a_node_enables_at_once_and_starts_next_frame) {
    node* parent = w.create_node("p");
    // Hidden before the component is added, so neither the attach nor the following step may
    // journal anything.
    parent->set_active(false);
    node* child = w.create_node("c", parent);
    add(child, "c");
    w.step(0.1f);
    EXPECT_TRUE(journal.empty());
    parent->set_active(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c:enable"}));
    journal.clear();
    // Hiding and showing again before any step gives a second enable while start is still due; the
    // count below makes sure start then runs once, not twice.
    parent->set_active(false);
    parent->set_active(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c:disable", "c:enable"}));
    journal.clear();
    w.step(0.1f);
    EXPECT_EQ(journal.front(), "c:start");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "c:start"), 1);
}

TEST_F(scene_graph, destroy_is_deferred_to_the_end_of_the_frame) {
    node* parent = w.create_node("p");
    node* child = w.create_node("c", parent);
    add(child, "c");
    // Uses up the pending start, so the list compared at the end holds only a running frame and
    // the teardown.
    w.step(0.1f);
    journal.clear();
    w.destroy(child);
    EXPECT_EQ(parent->child_count(), 1u);  // still there until the frame ends
    w.step(0.1f);
    EXPECT_EQ(parent->child_count(), 0u);
    // It still ran this frame, then went at the end of it.
    EXPECT_EQ(journal, (std::vector<std::string>{"c:update", "c:animate", "c:late", "c:disable", "c:destroy"}));
}

TEST_F(scene_graph, instantiate_deep_copies_and_remaps_inner_references) {
    node* tmpl = w.create_node("light", &w.template_root());
    node* inner = w.create_node("gizmo", tmpl);
    node* outside = w.create_node("outside");
    auto& a = add(tmpl, "t");
    auto& b = add(inner, "i");
    a.partner = &b;
    a.target = inner;
    b.target = outside;  // points outside the template: stays
    journal.clear();
    node* copy = w.instantiate(*tmpl, w.create_node("root"));
    ASSERT_NE(copy, nullptr);
    auto* ca = copy->get<journal_component>();
    auto* cb = copy->find("gizmo")->get<journal_component>();
    EXPECT_EQ(ca->partner, cb);
    EXPECT_EQ(ca->target, copy->find("gizmo"));
    EXPECT_EQ(cb->target, outside);
    // The copies report as t and i into the same journal because tag and journal are copied as
    // they are; the upper node's component is enabled first.
    EXPECT_EQ(journal, (std::vector<std::string>{"t:enable", "i:enable"}));
    EXPECT_EQ(a.partner, &b);  // the template is untouched
}

TEST_F(scene_graph, delayed_calls_run_after_update_when_due_and_die_with_their_owner) {
    node* n = w.create_node("a");
    auto& c = add(n, "a");
    int runs = 0;
    w.invoke_after(c, 0.2f, [&] { journal.push_back("delayed"); ++runs; });
    // Brings the time to 0.1, short of 0.2. The next step reaches 0.2 exactly, which already
    // counts as due.
    w.step(0.1f);
    EXPECT_EQ(runs, 0);
    journal.clear();
    w.step(0.1f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:update", "delayed", "a:animate", "a:late"}));
    w.invoke_after(c, 0.15f, [&] { ++runs; });  // due after the owner is gone
    w.destroy(n);
    // The owner goes at the end of this step, 0.1 into the 0.15 wait; the second step passes the
    // due time and must not run the call.
    w.step(0.1f);
    w.step(0.1f);
    EXPECT_EQ(runs, 1);
}

TEST_F(scene_graph, find_walks_names_and_misses_return_null) {
    node* a = w.create_node("a");
    node* b = w.create_node("b", a);
    node* c = w.create_node("c d", b);
    // The path starts at the node's children, not at the node itself, and only the slash separates
    // names, so a space is part of one.
    EXPECT_EQ(a->find("b/c d"), c);
    EXPECT_EQ(a->find("b/x"), nullptr);
    EXPECT_EQ(w.root().find("a/b"), b);
}

TEST_F(scene_graph, a_node_moves_among_its_siblings_and_back_under_another_parent) {
    node* root = w.create_node("root");
    node* other = w.create_node("other");
    std::vector<node*> kids;
    for (const char* name : {"a", "b", "c", "d"}) kids.push_back(w.create_node(name, root));
    auto order = [&] {
        std::string names;
        for (const auto& c : root->children()) names += c->name();
        return names;
    };
    // kids keeps the order of creation while order() reads the current one, so kids[3] is d
    // throughout.
    kids[3]->set_sibling_index(0);
    EXPECT_EQ(order(), "dabc");
    kids[3]->set_sibling_index(99);  // past the end: last
    EXPECT_EQ(order(), "abcd");
    EXPECT_EQ(kids[2]->sibling_index(), 2u);
    // Out and back in again is the same node at the place it is given.
    kids[1]->set_parent(other);
    EXPECT_EQ(order(), "acd");
    kids[1]->set_parent(root);
    kids[1]->set_sibling_index(1);
    EXPECT_EQ(order(), "abcd");
    EXPECT_EQ(root->child(1), kids[1]);
}

TEST_F(scene_graph, euler_angles_compose_yaw_pitch_roll_and_read_back_half_open) {
    struct tcase {
        glm::vec3 in, out;
    };
    // 180 and -180 are the same turn and read back as 180, and 450 comes back as 450 - 360 = 90.
    // The row with -45 shows that negative angles are not shifted into 0 to 360.
    for (const tcase& t : std::vector<tcase>{{{30, 40, 10}, {30, 40, 10}},
                                             {{0, 180, 0}, {0, 180, 0}},
                                             {{0, -180, 0}, {0, 180, 0}},
                                             {{-45, 0, 170}, {-45, 0, 170}},
                                             {{0, 450, 0}, {0, 90, 0}}}) {
        node* n = w.create_node("n");
        n->set_local_euler_deg(t.in);
        const glm::vec3 back = n->local_euler_deg();
        EXPECT_TRUE(glm::all(glm::epsilonEqual(back, t.out, 1e-3f))) << t.in.x << "," << t.in.y << "," << t.in.z;
    }
    // Order matters: y then x then z.
    const glm::quat q = euler_deg_to_quat({30, 40, 0});
    const glm::quat expected = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0)) *
                               glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
    // A quaternion and its negation are the same rotation, so a dot product of -1 is as good a
    // match as 1.
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-6f);
}

TEST_F(scene_graph, world_transforms_compose_parent_first) {
    node* p = w.create_node("p");
    p->set_local_position({1, 0, 0});
    p->set_local_euler_deg({0, 90, 0});
    node* c = w.create_node("c", p);
    // The quarter turn takes (0, 0, 1) to (1, 0, 0), and the parent's position then makes it (2,
    // 0, 0). Adding the position before turning would give (1, 0, -1) instead.
    c->set_local_position({0, 0, 1});  // forward of a parent turned right
    EXPECT_TRUE(glm::all(glm::epsilonEqual(c->world_position(), glm::vec3(2, 0, 0), 1e-5f)));
    // Setting a world position has to undo the parent's transform: here the local position becomes
    // (0, 5, -1).
    c->set_world_position({0, 5, 0});
    EXPECT_TRUE(glm::all(glm::epsilonEqual(c->world_position(), glm::vec3(0, 5, 0), 1e-5f)));
}

TEST_F(scene_graph, main_queue_runs_posts_from_other_threads_on_the_next_frame) {
    int ran = 0;
    std::thread t([&] { w.post_to_main([&] { ++ran; }); });
    // Joining first means the post has been made, so a count still at zero shows that it waits for
    // a step.
    t.join();
    EXPECT_EQ(ran, 0);
    w.step(0.1f);
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace lumetta
