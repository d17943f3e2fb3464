#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine_log.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/ray_cast.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

struct physics_world : ::testing::Test {
    engine_log log;
    world w{log};
    physics_world() { log.set_echo_to_stderr(false); }

    sphere_collider& sphere(const char* name, glm::vec3 at, float r, const char* tag = "", node* parent = nullptr) {
        node* n = w.create_node(name, parent);
        n->set_local_position(at);
        n->set_tag(tag);
        auto& c = n->add_component<sphere_collider>();
        c.radius_m = r;
        return c;
    }
    box_collider& box(const char* name, glm::vec3 at, glm::vec3 size, const char* tag = "") {
        node* n = w.create_node(name);
        n->set_local_position(at);
        n->set_tag(tag);
        auto& c = n->add_component<box_collider>();
        c.size_m = size;
        return c;
    }
    std::optional<physics::hit> cast(glm::vec3 from, glm::vec3 dir, float max = physics::unlimited) {
        return physics::ray_cast(w, ray{from, dir}, max);
    }
};

// ---- ray cast ----

TEST_F(physics_world, ray_meets_the_nearest_shape_with_its_point_and_distance) {
    sphere("far", {0, 0, 10}, 2, "light");
    box("near", {0, 0, 5}, {2, 2, 2}, "wall");
    auto hit = cast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node->name(), "near");
    EXPECT_EQ(hit->node->tag(), "wall");
    EXPECT_EQ(hit->collider, hit->node->get<collider>());
    EXPECT_NEAR(hit->distance, 4.0f, 1e-5f);
    EXPECT_NEAR(hit->point.z, 4.0f, 1e-5f);

    // Passing over the box's top edge finds the sphere behind it.
    auto past = cast({0, 1.5f, 0}, {0, 0, 1});
    ASSERT_TRUE(past);
    EXPECT_EQ(past->node->name(), "far");
    EXPECT_NEAR(past->distance, 10.0f - std::sqrt(4.0f - 1.5f * 1.5f), 1e-4f);

    // Listing order does not decide: the nearer one wins either way round.
    auto back = cast({0, 0, 20}, {0, 0, -1});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->node->name(), "far");
    EXPECT_NEAR(back->distance, 8.0f, 1e-5f);
}

TEST_F(physics_world, misses_and_limits) {
    sphere("ball", {0, 0, 5}, 1);
    struct row {
        const char* what;
        glm::vec3 from, dir;
        float max;
        bool hits;
    };
    const row rows[] = {
        {"straight at it", {0, 0, 0}, {0, 0, 1}, physics::unlimited, true},
        {"unnormalised direction", {0, 0, 0}, {0, 0, 7}, physics::unlimited, true},
        {"beside it", {0, 1.01f, 0}, {0, 0, 1}, physics::unlimited, false},
        {"away from it", {0, 0, 0}, {0, 0, -1}, physics::unlimited, false},
        {"within the limit", {0, 0, 0}, {0, 0, 1}, 4.0f, true},
        {"beyond the limit", {0, 0, 0}, {0, 0, 1}, 3.99f, false},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, physics::unlimited, false},
        {"non-finite direction", {0, 0, 0}, {NAN, 0, 1}, physics::unlimited, false},
    };
    for (const row& r : rows) EXPECT_EQ(cast(r.from, r.dir, r.max).has_value(), r.hits) << r.what;
}

TEST_F(physics_world, only_running_colliders_count) {
    auto& hidden = sphere("hidden", {0, 0, 2}, 0.5f);
    auto& off = sphere("off", {0, 0, 4}, 0.5f);
    node* parent = w.create_node("group");
    sphere("child_of_hidden", {0, 0, 6}, 0.5f, "", parent);
    node* tmpl = w.create_node("template", &w.template_root());
    tmpl->add_component<sphere_collider>().radius_m = 5.0f;
    auto& doomed = sphere("doomed", {0, 0, 8}, 0.5f);
    sphere("last", {0, 0, 10}, 0.5f);

    hidden.owner().set_active(false);
    off.set_enabled(false);
    parent->set_active(false);
    w.destroy(&doomed.owner());  // still a child until the frame ends, but already gone for rays
    auto hit = cast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node->name(), "last");

    hidden.owner().set_active(true);
    EXPECT_EQ(cast({0, 0, 0}, {0, 0, 1})->node->name(), "hidden");
}

TEST_F(physics_world, a_ray_starting_inside_a_shape_sees_past_it) {
    sphere("around_the_camera", {0, 0, 0}, 1);
    box("box_around", {0, 0, 0}, {3, 3, 3});
    sphere("target", {0, 0, 6}, 1);
    auto hit = cast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node->name(), "target");
}

TEST_F(physics_world, shapes_follow_the_node_transform_and_centre) {
    // A parent moved and scaled; the sphere's centre offset is in local units, so scaled too.
    node* parent = w.create_node("parent");
    parent->set_local_position({0, 0, 10});
    parent->set_local_scale(glm::vec3(2.0f));
    auto& s = sphere("ball", {0, 0, 0}, 1, "", parent);
    s.center = {0, 0, -1};  // world centre z = 10 - 2 = 8, world radius 2
    auto hit = cast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 6.0f, 1e-4f);

    // A box turned 45 degrees about y presents its edge: it is met at centre - half diagonal.
    auto& b = box("turned", {5, 0, 0}, {2, 2, 2});
    b.owner().set_local_euler_deg({0, 45, 0});
    auto side = cast({0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(side);
    EXPECT_EQ(side->node->name(), "turned");
    EXPECT_NEAR(side->distance, 5.0f - std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.bounds().max.x, 5.0f + std::sqrt(2.0f), 1e-4f);
}

// ---- character controller ----

// Calls simple_move every frame from its update, as the main view does.
struct walker : component_base<walker> {
    glm::vec3 velocity{0.0f};
    character_controller* controller = nullptr;
    void update() override { controller->simple_move(velocity); }
};

struct controller_world : physics_world {
    node* rig = nullptr;
    character_controller* controller = nullptr;
    walker* drive = nullptr;
    controller_world() {
        rig = w.create_node("rig");
        controller = &rig->add_component<character_controller>();
        drive = &rig->add_component<walker>();
        drive->controller = controller;
    }
    void run(int frames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) w.step(dt);
    }
};

TEST_F(controller_world, falls_onto_the_floor_and_never_passes_it) {
    rig->set_local_position({0, 2, 0});
    float lowest = 2.0f;
    for (int i = 0; i < 120; ++i) {
        run(1);
        lowest = std::min(lowest, rig->world_position().y);
    }
    EXPECT_FLOAT_EQ(rig->world_position().y, 0.0f);
    EXPECT_GE(lowest, 0.0f);
    EXPECT_TRUE(controller->is_grounded());

    // Starting below the floor puts it back on top at once.
    rig->set_local_position({0, -1, 0});
    run(1);
    EXPECT_FLOAT_EQ(rig->world_position().y, 0.0f);
}

TEST_F(controller_world, walks_by_the_frame_time_step_and_ignores_the_vertical_part) {
    drive->velocity = {1.0f, 50.0f, -2.0f};
    run(1);  // lands (it starts on the floor) and walks one step
    const glm::vec3 before = rig->world_position();
    run(30, 0.02f);
    const glm::vec3 moved = rig->world_position() - before;
    EXPECT_NEAR(moved.x, 0.6f, 1e-4f);
    EXPECT_NEAR(moved.z, -1.2f, 1e-4f);
    EXPECT_FLOAT_EQ(rig->world_position().y, 0.0f);
    EXPECT_NEAR(controller->velocity().x, 1.0f, 1e-4f);

    // A long frame walks its whole share too (in short pieces).
    const float x = rig->world_position().x;
    run(1, 0.5f);
    EXPECT_NEAR(rig->world_position().x - x, 0.5f, 1e-4f);
}

TEST_F(controller_world, stands_on_boxes_climbs_steps_and_slides_along_walls) {
    box("step", {2, 0.1f, 0}, {2, 0.2f, 4});   // top at 0.2: within the step offset
    box("wall", {0, 1, 3}, {20, 2, 0.2f});     // across z = 3, too tall to climb
    rig->set_local_position({0, 0, 0});

    drive->velocity = {1, 0, 0};
    run(90);  // 1.5 units: onto the step (its near edge at x = 1)
    EXPECT_NEAR(rig->world_position().x, 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(rig->world_position().y, 0.2f);

    // Walking diagonally into the wall: blocked in z, still sliding in x.
    drive->velocity = {1, 0, 1};
    run(240);
    const glm::vec3 p = rig->world_position();
    EXPECT_LT(p.z, 3.0f - 0.1f - controller->radius_m + 1e-3f);
    EXPECT_GT(p.z, 2.0f);
    EXPECT_GT(p.x, 4.0f);
    // Off the step's far end (x = 3) it drops back to the floor.
    EXPECT_FLOAT_EQ(p.y, 0.0f);
}

TEST_F(controller_world, stands_on_a_box_below_it_without_a_floor_plane) {
    controller->floor_plane = false;
    box("platform", {0, -0.5f, 0}, {4, 1, 4});  // top at y = 0
    rig->set_local_position({0, 1, 0});
    run(120);
    EXPECT_FLOAT_EQ(rig->world_position().y, 0.0f);
    // Its own subtree's boxes are no obstacle, and sphere colliders (pick targets) never block.
    node* own = w.create_node("own_box", rig);
    own->add_component<box_collider>().size_m = {1, 3, 1};
    sphere("light", {1, 1, 0}, 0.4f, "light");
    drive->velocity = {1, 0, 0};
    run(60);
    EXPECT_NEAR(rig->world_position().x, 1.0f, 1e-3f);
    // Walking off the platform's edge it falls.
    run(120);
    EXPECT_LT(rig->world_position().y, -1.0f);
    EXPECT_FALSE(controller->is_grounded());
}

}  // namespace
}  // namespace lumetta
