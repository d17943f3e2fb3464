// The cloth solver on a hanging sheet: pins follow their targets, the cloth keeps its size under
// gravity, rests on a floor, stays out of solids (also ones that sweep through it in one step),
// moves along with its anchor as much as told, and survives frames of any length.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/cloth/cloth_solver.h"

namespace lumetta {
namespace {

constexpr float dt = 1.0f / 60.0f;

// A 1 m square sheet of cells x cells quads in the plane z = 0, hanging from its top row at y = 0.
struct hanging_sheet {
    cloth_solver solver;
    std::vector<glm::vec3> targets;
    cloth_settings settings;
    int side = 0;

    explicit hanging_sheet(int cells = 10) : side(cells + 1) {
        mesh_data m;
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c)
                m.positions.push_back({static_cast<float>(c) / cells - 0.5f, -static_cast<float>(r) / cells, 0.0f});
        for (int r = 0; r < cells; ++r)
            for (int c = 0; c < cells; ++c) {
                const std::uint32_t a = r * side + c, b = a + 1, d = a + side, e = d + 1;
                m.indices.insert(m.indices.end(), {a, b, e, a, e, d});
            }
        cloth_topology t = build_cloth_topology(m);
        std::vector<bool> pinned(t.rest.size());
        for (std::size_t i = 0; i < pinned.size(); ++i) pinned[i] = t.rest[i].y > -1e-6f;
        targets = t.rest;
        solver.build(std::move(t), pinned);
        solver.reset(targets);
    }
    void run(int frames, const std::vector<cloth_shape>& shapes = {}) {
        for (int i = 0; i < frames; ++i) solver.step(dt, targets, shapes, settings);
    }
    float worst_stretch() const {
        float worst = 0.0f;
        for (const cloth_link& l : solver.topology().stretch)
            worst = std::max(worst, glm::length(solver.positions()[l.a] - solver.positions()[l.b]) / l.rest_m);
        return worst;
    }
};

TEST(cloth_solver, a_sheet_hangs_from_its_pins_and_keeps_its_size) {
    hanging_sheet s;
    s.settings.follow_stiffness = 0.0f;
    s.settings.max_distance_m = 10.0f;  // free to swing anywhere
    for (glm::vec3& t : s.targets) t.z = t.y;  // the sheet starts sloping and swings down
    s.solver.reset(s.targets);
    s.run(240);
    const auto& x = s.solver.positions();
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (s.solver.pinned(i)) {
            EXPECT_EQ(x[i], s.targets[i]);
            continue;
        }
        EXPECT_TRUE(std::isfinite(x[i].x) && std::isfinite(x[i].y) && std::isfinite(x[i].z));
        EXPECT_LE(x[i].y, 1e-4f) << "cloth does not climb above its pins";
    }
    EXPECT_LT(s.worst_stretch(), 1.04f);  // the tethers' slack
    // Hung straight down now: the bottom row is about a metre below the pins.
    float lowest = 0.0f;
    for (const glm::vec3& p : x) lowest = std::min(lowest, p.y);
    EXPECT_LT(lowest, -0.95f);
}

TEST(cloth_solver, pins_follow_their_targets_and_free_cloth_stays_within_reach) {
    hanging_sheet s;
    s.settings.max_distance_m = 0.2f;
    for (int f = 0; f < 60; ++f) {
        for (glm::vec3& t : s.targets) t.x += 0.01f;  // the whole garment moves right
        s.run(1);
    }
    const auto& x = s.solver.positions();
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (s.solver.pinned(i)) {
            EXPECT_EQ(x[i], s.targets[i]);
        }
        const float hang = s.solver.hang(i);
        EXPECT_LE(glm::length(x[i] - s.targets[i]), s.settings.max_distance_m * hang * hang + 1e-4f);
    }
}

TEST(cloth_solver, cloth_stays_out_of_a_ball_and_off_the_floor) {
    hanging_sheet s;
    s.settings.follow_stiffness = 0.0f;
    s.settings.max_distance_m = 10.0f;
    s.settings.floor_y_m = -0.8f;  // the sheet is a metre long: its lower part lies on the floor
    // A ball pushed into the sheet from behind, slowly, then held there.
    std::vector<cloth_shape> ball{cloth_shape::sphere({0, -0.4f, 0.5f}, 0.2f)};
    for (int f = 0; f < 120; ++f) {
        ball[0] = cloth_shape::sphere({0, -0.4f, 0.5f - 0.5f * std::min(1.0f, f / 60.0f)}, 0.2f);
        s.run(1, ball);
        for (std::size_t i = 0; i < s.solver.particle_count(); ++i) {
            ASSERT_GE(cloth_shape_distance(ball[0], s.solver.positions()[i]), -1e-4f) << "frame " << f;
            ASSERT_GE(s.solver.positions()[i].y, s.settings.floor_y_m - 1e-4f) << "frame " << f;
        }
    }
    // Draped over the ball: the middle of the sheet bulges forward (-z), away from the ball.
    float front = 0.0f;
    for (const glm::vec3& p : s.solver.positions()) front = std::min(front, p.z);
    EXPECT_LT(front, -0.15f);
}

TEST(cloth_solver, a_bar_swept_through_the_sheet_in_one_step_pushes_it_instead) {
    hanging_sheet s;
    s.settings.follow_stiffness = 0.0f;
    s.settings.max_distance_m = 10.0f;
    s.settings.max_steps = 1;
    s.settings.gravity_m_s2 = glm::vec3(0.0f);
    for (std::size_t i = 0; i < s.targets.size(); ++i)
        if (!s.solver.pinned(i)) s.targets[i].z = 1.0f;  // the sheet belongs in front of the bar's path
    std::vector<cloth_shape> bar{cloth_shape::capsule({-1, -0.5f, -0.2f}, {1, -0.5f, -0.2f}, 0.05f, 0.05f)};
    s.run(1, bar);
    bar[0] = cloth_shape::capsule({-1, -0.5f, 0.2f}, {1, -0.5f, 0.2f}, 0.05f, 0.05f);  // 40 cm in one step
    s.run(1, bar);
    for (std::size_t i = 0; i < s.solver.particle_count(); ++i) {
        const glm::vec3& p = s.solver.positions()[i];
        if (std::abs(p.y + 0.5f) < 0.02f) {
            EXPECT_GT(p.z, 0.2f) << "particle " << i << " was left behind the bar";
        }
    }
}

TEST(cloth_solver, cloth_moves_along_with_its_anchor_as_far_as_told) {
    struct tcase {
        float world_motion;
        float expected_carry;  // how much of the anchor's 0.3 m a free particle moved in the step
    };
    for (const tcase t : {tcase{0.0f, 0.3f}, tcase{1.0f, 0.0f}, tcase{0.5f, 0.15f}}) {
        hanging_sheet s;
        s.settings.world_motion = t.world_motion;
        s.settings.follow_stiffness = 0.0f;
        s.settings.max_distance_m = 10.0f;
        s.settings.gravity_m_s2 = glm::vec3(0.0f);
        s.run(5);
        const std::vector<glm::vec3> before = s.solver.positions();
        const glm::vec3 shift(0.3f, 0.0f, 0.0f);
        for (glm::vec3& p : s.targets) p += shift;
        s.solver.step(dt, s.targets, {}, s.settings, glm::translate(glm::mat4(1.0f), shift));
        // The bottom corner, far from the pins, shows the carry before the cloth's links catch up.
        const std::size_t corner = s.solver.particle_count() - 1;
        EXPECT_NEAR(s.solver.positions()[corner].x - before[corner].x, t.expected_carry, 0.03f) << t.world_motion;
    }
}

TEST(cloth_solver, frames_of_no_time_change_nothing_and_long_frames_stay_bounded) {
    hanging_sheet s;
    s.run(10);
    const std::vector<glm::vec3> before = s.solver.positions();
    s.solver.step(0.0f, s.targets, {}, s.settings);
    EXPECT_EQ(s.solver.positions(), before);
    s.solver.step(std::nanf(""), s.targets, {}, s.settings);
    EXPECT_EQ(s.solver.positions(), before);
    s.solver.step(5.0f, s.targets, {}, s.settings);  // a stall of five seconds
    for (const glm::vec3& p : s.solver.positions()) EXPECT_LT(glm::length(p), 2.0f);
    s.solver.step(dt, std::vector<glm::vec3>(3), {}, s.settings);  // targets that do not fit: ignored
    s.solver.reset(s.targets);
    EXPECT_EQ(s.solver.positions(), s.targets);
}

}  // namespace
}  // namespace lumetta
