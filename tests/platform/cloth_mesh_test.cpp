// The mesh cloth on a garment node: it draws the simulated mesh in place of the skinned one while
// it runs, pins its top band to the skinned shape, collides with the colliders it was given while
// they are shown and for as long as they exist, restarts after a jump, and copies keep their own.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/cloth/cloth_collider.h"
#include "platform/cloth/mesh_cloth.h"
#include "platform/engine_log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

// Builds a small scene, steps it by hand and measures the cloth's particles, its output mesh and
// whether it sleeps. curtain() makes the mesh, curtain_world hangs it from one joint with the
// cloth beside the skin, and the fixture's helpers move time on, place balls and compare particles
// with the skinned shape or a collider. The solver and the output are read only after at least one
// step. A ball has no part in a test until it is passed to add_collider. An unchanged mesh
// revision serves as the sign that the cloth wrote no new shape.
constexpr float dt = 1.0f / 60.0f;

// A half-metre square curtain of 8 x 8 quads hanging in the plane z = 0 from a joint at 1 m,
// skinned wholly to that joint, with a UV seam down its middle.
std::shared_ptr<mesh_data> curtain() {
    auto m = std::make_shared<mesh_data>();
    const int cells = 8;
    const int side = cells + 1;
    auto vertex = [&](int r, int c) {
        // The leading 0.5f keeps the whole expression in floats: row 1 lies at 1 - 0.5 * 1 / 8 =
        // 0.9375 m. Dividing r by cells first would be integer division and put every row but the
        // last at the top.
        m->positions.push_back({0.5f * c / cells - 0.25f, 1.0f - 0.5f * r / cells, 0.0f});
        m->normals.push_back({0, 0, -1});
        m->uvs.push_back({float(c) / cells, float(r) / cells});
        m->joints.push_back(glm::u16vec4(0));
        m->weights.push_back({1, 0, 0, 0});
        return static_cast<std::uint32_t>(m->positions.size() - 1);
    };
    std::vector<std::uint32_t> index(side * side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) index[r * side + c] = vertex(r, c);
    // These nine vertices repeat the middle column's positions, so the mesh has 81 + 9 = 90
    // vertices for 81 distinct places. Tests that count particles rely on that difference.
    std::vector<std::uint32_t> seam(side);  // the middle column again, as a file splits it
    for (int r = 0; r < side; ++r) seam[r] = vertex(r, cells / 2);
    for (int r = 0; r < cells; ++r)
        for (int c = 0; c < cells; ++c) {
            // Chooses the copy of the middle column by the quad's side: the quad at c = 3 takes
            // its right edge from index, the quad at c = 4 takes its left edge from seam. The two
            // halves therefore share no vertex and hang together only if the cloth welds them.
            auto at = [&](int rr, int cc) { return cc == cells / 2 && c >= cells / 2 ? seam[rr] : index[rr * side + cc]; };
            const std::uint32_t a = at(r, c), b = at(r, c + 1), d = at(r + 1, c), e = at(r + 1, c + 1);
            // Both triangles wind so that their geometric normal points to -z, the same way as the
            // stored normals. The facing check on the drawn mesh depends on this order.
            m->indices.insert(m->indices.end(), {a, b, e, a, e, d});
        }
    return m;
}

struct curtain_world : ::testing::Test {
    engine_log log;
    world w{log};
    node* rig = nullptr;
    node* joint = nullptr;
    node* garment = nullptr;
    skinned_mesh* skin = nullptr;
    mesh_cloth* cloth = nullptr;

    curtain_world() {
        log.set_echo_to_stderr(false);
        rig = w.create_node("rig");
        joint = w.create_node("joint", rig);
        joint->set_local_position({0, 1, 0});
        garment = w.create_node("garment", rig);
        skin = &garment->add_component<skinned_mesh>();
        skin->parts.push_back({curtain(), 0});
        skin->materials.emplace_back();
        skin->materials[0].name = "cotton";
        skin->joints = {joint};
        // Takes away the joint's starting height: a top vertex at y = 1 becomes 0 in joint space,
        // and the joint's matrix lifts it to 1 again. The skinned shape thus equals the mesh's own
        // positions until a test moves the rig or the joint.
        skin->inverse_bind = {glm::translate(glm::mat4(1.0f), glm::vec3(0, -1, 0))};
        cloth = &garment->add_component<mesh_cloth>();
        cloth->settings.follow_stiffness = 0.0f;
        cloth->settings.max_distance_m = 10.0f;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.step(dt);
    }
    // The skinned place of a particle: its rest position carried by the joint.
    glm::vec3 skinned(std::size_t particle) const {
        return glm::vec3(joint->world_matrix() * skin->inverse_bind[0] *
                         glm::vec4(cloth->solver().topology().rest[particle], 1.0f));
    }
    // The ball hangs under the rig, so its position is a world position only while the rig stays
    // at the origin. It is not registered with the cloth here, which lets a test choose when, and
    // how often, to add it.
    sphere_cloth_collider& ball(const glm::vec3& at, float radius_m) {
        node* n = w.create_node("ball", rig);
        n->set_local_position(at);
        auto& c = n->add_component<sphere_cloth_collider>();
        c.radius_m = radius_m;
        return c;
    }
    // Counts particles more than 0.1 mm below the collider's surface. The margin lets cloth
    // resting on the surface count as outside despite rounding.
    std::size_t inside(const cloth_collider& c) const {
        std::size_t count = 0;
        for (const glm::vec3& p : cloth->particles()) count += cloth_shape_distance(c.world_shape(), p) < -1e-4f;
        return count;
    }
};

TEST_F(curtain_world, the_simulated_mesh_stands_in_for_the_skinned_one_while_the_cloth_runs) {
    frames(1);
    ASSERT_TRUE(cloth->simulating());
    EXPECT_EQ(cloth->solver().particle_count(), 81u) << "the seam welds";
    mesh_renderer* out = cloth->output();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->running());
    EXPECT_FALSE(skin->running());
    EXPECT_EQ(out->materials.at(0).name, "cotton");

    rig->set_local_position({2, 0, 1});  // drawn with the node's world matrix: local positions
    frames(3);
    const std::uint64_t revision = out->mesh->revision;
    frames(1);
    EXPECT_GT(out->mesh->revision, revision);
    // Particles are in world space and the output mesh is in the garment's local space, so the
    // drawn vertices are carried through the node's matrix before comparing. vertex_particle maps
    // the 90 vertices to 81 particles, which makes both copies of a seam vertex meet at one place.
    const glm::mat4 world_of = garment->world_matrix();
    const cloth_topology& t = cloth->solver().topology();
    for (std::size_t v = 0; v < out->mesh->positions.size(); ++v) {
        const glm::vec3 drawn = glm::vec3(world_of * glm::vec4(out->mesh->positions[v], 1.0f));
        EXPECT_NEAR(glm::length(drawn - cloth->particles()[t.vertex_particle[v]]), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::length(out->mesh->normals[v]), 1.0f, 1e-4f);
        EXPECT_LT(out->mesh->normals[v].z, 0.0f) << "the file's facing is kept";
    }

    // No step is run between switching and checking, so the handover between skin and output has
    // to happen inside set_enabled itself, in both directions.
    cloth->set_enabled(false);
    EXPECT_TRUE(skin->running()) << "switched off, the cloth hands the garment back to the skin";
    EXPECT_FALSE(out->running());
    cloth->set_enabled(true);
    EXPECT_FALSE(skin->running());
    EXPECT_TRUE(out->running());
}

TEST_F(curtain_world, pins_follow_the_skeleton_and_a_jump_restarts_the_cloth) {
    frames(30);
    // Moves the joint 1 cm a frame and turns it to f degrees, an absolute angle, so it ends 0.3 m
    // along and at 29 degrees. That is motion the cloth must follow, unlike the 5 m leap further
    // down.
    for (int f = 0; f < 30; ++f) {
        joint->set_local_position(joint->local_position() + glm::vec3(0.01f, 0, 0));
        joint->set_local_rotation(glm::angleAxis(glm::radians(f * 1.0f), glm::vec3(0, 1, 0)));
        frames(1);
    }
    std::size_t pins = 0;
    for (std::size_t i = 0; i < cloth->solver().particle_count(); ++i)
        if (cloth->solver().pinned(i)) {
            ++pins;
            EXPECT_NEAR(glm::length(cloth->particles()[i] - skinned(i)), 0.0f, 1e-5f);
        }
    EXPECT_EQ(pins, 9u) << "the top row";

    joint->set_local_position(joint->local_position() + glm::vec3(5, 0, 0));
    frames(1);
    // Restarted on the skinned shape rather than whipped across five metres.
    for (std::size_t i = 0; i < cloth->solver().particle_count(); ++i)
        EXPECT_LT(glm::length(cloth->particles()[i] - skinned(i)), 0.02f);
}

TEST_F(curtain_world, cloth_at_rest_sleeps_until_its_skeleton_or_a_collider_moves) {
    frames(240);
    ASSERT_TRUE(cloth->sleeping());
    const std::uint64_t revision = cloth->output()->mesh->revision;
    frames(5);
    EXPECT_EQ(cloth->output()->mesh->revision, revision);

    // The ball's nearest point is at z = 0.3 - 0.1 = 0.2, well clear of the curtain, so waking
    // here comes from the change of the collider list and not from contact.
    sphere_cloth_collider& b = ball({0, 0.7f, 0.3f}, 0.1f);
    cloth->add_collider(b);
    frames(1);
    EXPECT_FALSE(cloth->sleeping()) << "a new collider wakes it";
    frames(240);
    ASSERT_TRUE(cloth->sleeping());
    // The surface now reaches z = 0.05 - 0.1 = -0.05, through the resting plane. The wake is
    // checked after one frame, and the cloth gets half a second more to clear the ball.
    b.owner().set_local_position({0, 0.7f, 0.05f});  // pushed into the curtain
    frames(1);
    EXPECT_FALSE(cloth->sleeping());
    frames(30);
    EXPECT_EQ(inside(b), 0u);
    frames(240);
    ASSERT_TRUE(cloth->sleeping());
    joint->set_local_position({0, 1.001f, 0});
    frames(1);
    EXPECT_FALSE(cloth->sleeping()) << "a millimetre of the skeleton wakes it";
}

TEST_F(curtain_world, cloth_draped_on_a_still_ball_falls_asleep_whatever_the_frame_times) {
    // Live frames are never exactly a step long; each row is a repeating pattern of frame times.
    const std::vector<std::vector<float>> patterns = {
        {dt}, {0.016f, 0.0175f}, {0.025f, 0.05f, 0.031f}, {0.007f, 0.009f}, {0.04f}};
    for (const std::vector<float>& pattern : patterns) {
        cloth->clear_colliders();
        cloth->reset();
        sphere_cloth_collider& b = ball({0, 0.7f, 0.2f}, 0.25f);  // the curtain hangs over it
        cloth->add_collider(b);
        // Whole patterns are played, so the time given is a minimum: 0.1 s of the third row runs
        // 0.025 + 0.05 + 0.031 = 0.106 s.
        auto run = [&](float seconds) {
            for (float t = 0.0f; t < seconds;)
                for (float f : pattern) {
                    w.step(f);
                    t += f;
                }
        };
        run(6.0f);
        EXPECT_TRUE(cloth->sleeping()) << pattern[0];
        const std::uint64_t revision = cloth->output()->mesh->revision;
        run(1.0f);
        EXPECT_EQ(cloth->output()->mesh->revision, revision) << pattern[0];
        b.owner().set_local_position({0, 0.7f, 0.15f});
        run(0.1f);
        EXPECT_FALSE(cloth->sleeping()) << "a moved ball wakes it: " << pattern[0];
        EXPECT_EQ(inside(b), 0u) << pattern[0];
        run(6.0f);
        EXPECT_TRUE(cloth->sleeping()) << "pushed aside, it comes to rest again: " << pattern[0];
        w.destroy(&b.owner());
    }
}

TEST_F(curtain_world, a_started_cloth_is_first_seen_at_rest_where_it_would_have_come_to_rest) {
    sphere_cloth_collider& b = ball({0, 0.7f, 0.2f}, 0.25f);
    cloth->add_collider(b);
    cloth->settle_steps = 0;  // the way there: let it fall into place
    frames(360);
    ASSERT_TRUE(cloth->sleeping());
    // Kept as a copy, because the reset and the new start below replace the particles it is
    // compared with.
    const std::vector<glm::vec3> fallen = cloth->particles();

    // Set before the reset so that the new start uses it. One frame later the cloth must lie
    // within 2 mm of where six seconds of falling brought it.
    cloth->settle_steps = 180;
    cloth->reset();
    frames(1);
    const std::uint64_t revision = cloth->output()->mesh->revision;
    float worst = 0.0f;
    for (std::size_t i = 0; i < fallen.size(); ++i) worst = std::max(worst, glm::length(cloth->particles()[i] - fallen[i]));
    EXPECT_LT(worst, 0.002f);
    frames(2);
    EXPECT_TRUE(cloth->sleeping());
    EXPECT_EQ(cloth->output()->mesh->revision, revision) << "nothing left to fall after the start";
}

TEST_F(curtain_world, colliders_count_while_shown_and_drop_out_when_destroyed) {
    // A ball behind the curtain's middle, reaching through its plane.
    sphere_cloth_collider& shown = ball({0, 0.75f, 0.05f}, 0.1f);
    // Lies on the other side of the curtain from the first ball and cuts the plane z = 0 in a
    // circle of about 0.087 m radius, wider than the 0.0625 m particle spacing. Particles are
    // therefore found inside it as long as it does not push.
    sphere_cloth_collider& hidden = ball({0.1f, 0.6f, -0.05f}, 0.1f);
    hidden.owner().set_active(false);
    cloth->add_collider(shown);
    cloth->add_collider(hidden);
    // Adding the same collider twice keeps two entries, in the order added. Destroying its node
    // must then remove both, leaving just the hidden one.
    cloth->add_collider(shown);
    EXPECT_EQ(cloth->colliders(), (std::vector<cloth_collider*>{&shown, &hidden, &shown}));
    frames(60);
    EXPECT_EQ(inside(shown), 0u);
    EXPECT_GT(inside(hidden), 0u) << "a hidden collider does not push the cloth";

    w.destroy(&shown.owner());
    frames(2);
    EXPECT_EQ(cloth->colliders(), (std::vector<cloth_collider*>{&hidden}));
    hidden.owner().set_active(true);
    frames(60);
    EXPECT_EQ(inside(hidden), 0u);
    cloth->clear_colliders();
    EXPECT_TRUE(cloth->colliders().empty());
}

TEST_F(curtain_world, a_copy_collides_with_its_own_copied_colliders_and_shares_the_others) {
    node* tmpl = w.create_node("garment_template", &w.template_root());
    node* inner_node = w.create_node("inner", tmpl);
    auto& inner = inner_node->add_component<sphere_cloth_collider>();
    auto& copy_cloth = tmpl->add_component<mesh_cloth>();
    // Stands outside the template's subtree, so the copy has no counterpart for it and must keep
    // pointing to this very ball, while inner is swapped for the copy's own child. The order of
    // the list is kept as well.
    sphere_cloth_collider& outer = ball({0, 0, 0}, 0.1f);
    copy_cloth.add_collider(inner);
    copy_cloth.add_collider(outer);
    node* made = w.instantiate(*tmpl, rig);
    auto* copied = made->get<mesh_cloth>();
    ASSERT_TRUE(copied);
    const std::vector<cloth_collider*> got = copied->colliders();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], made->find("inner")->get<sphere_cloth_collider>());
    EXPECT_EQ(got[1], &outer);
}

TEST(mesh_cloth, a_node_without_a_skinned_mesh_is_reported_and_left_alone) {
    engine_log log;
    log.set_echo_to_stderr(false);
    world w(log);
    node* n = w.create_node("bare");
    auto& cloth = n->add_component<mesh_cloth>();
    w.step(dt);
    // A second step shows that the cloth stays idle after its first attempt and adds no renderer
    // to the node later on.
    w.step(dt);
    EXPECT_FALSE(cloth.simulating());
    EXPECT_EQ(n->get<mesh_renderer>(), nullptr);
    EXPECT_TRUE(log.contains("no skinned mesh"));
}

}  // namespace
}  // namespace lumetta
