// Collision of cloth points with capsules and spheres: the nearest way out, the side a point came
// from or belongs to, and points that went right through a solid in one step.
#include <gtest/gtest.h>

#include "platform/cloth/cloth_shape.h"

namespace lumetta {
namespace {

// Points are pushed to this far outside the surface, so a point nearer than 1 cm is moved although
// it is not inside.
constexpr float margin = 0.01f;

// A leg: hangs 1 m down from the origin, 0.1 thick at the top and 0.05 at the bottom.
const cloth_shape leg = cloth_shape::capsule({0, 0, 0}, {0, -1, 0}, 0.1f, 0.05f);

TEST(cloth_shape, distance_is_negative_inside_and_follows_the_taper) {
    EXPECT_NEAR(cloth_shape_distance(leg, {0.3f, 0, 0}), 0.2f, 1e-6f);
    EXPECT_NEAR(cloth_shape_distance(leg, {0.3f, -1, 0}), 0.25f, 1e-6f);
    // Half-way down the radius is (0.1 + 0.05) / 2 = 0.075, and 0.05 - 0.075 = -0.025. The
    // distance is taken to the axis less the radius at that height, not square to the slanted
    // side.
    EXPECT_NEAR(cloth_shape_distance(leg, {0.05f, -0.5f, 0}), -0.025f, 1e-6f);
    EXPECT_NEAR(cloth_shape_distance(leg, {0, 0.3f, 0}), 0.2f, 1e-6f);  // beyond the end: a round cap
    EXPECT_NEAR(cloth_shape_distance(cloth_shape::sphere({1, 1, 1}, 0.5f), {1, 1, 2}), 0.5f, 1e-6f);
}

TEST(cloth_shape, push_out_keeps_points_on_the_side_they_came_from_or_belong_to) {
    // The shape stands at before when the step begins and at now when it ends; the point goes from
    // `from` to p in the same time. Home is where the point belongs and settles the side when the
    // nearest way out would be wrong. Where moves is false, expected repeats p.
    struct tcase {
        const char* what;
        cloth_shape now, before;
        glm::vec3 p, from, home;
        bool moves;
        glm::vec3 expected;  // p afterwards
    };
    const glm::vec3 far_right{1, -0.5f, 0};
    const float reach_mid = 0.075f + margin;  // radius half-way down, plus the margin
    // In the swept case the point stands still at x = 0 while the capsule goes from -0.3 to 0.3.
    // Seen from the capsule it was on the right and is now on the left, so it is put back on the
    // right, at 0.3 + 0.05 + 0.01 = 0.36.
    const std::vector<tcase> cases = {
        {"outside and still: untouched", leg, leg, {0.3f, -0.5f, 0}, {0.3f, -0.5f, 0}, far_right, false, {0.3f, -0.5f, 0}},
        {"just inside: the nearest way out", leg, leg, {0.07f, -0.5f, 0}, {0.2f, -0.5f, 0}, far_right, true,
         {reach_mid, -0.5f, 0}},
        {"within the margin counts as inside", leg, leg, {0, -0.5f, 0.08f}, {0, -0.5f, 0.2f}, {0, -0.5f, 1}, true,
         {0, -0.5f, reach_mid}},
        {"past the axis: back to home's side", leg, leg, {-0.02f, -0.5f, 0}, {0.2f, -0.5f, 0}, far_right, true,
         {reach_mid, -0.5f, 0}},
        {"inside, home inside too: the side it came from", leg, leg, {-0.02f, -0.5f, 0}, {0.2f, -0.5f, 0},
         {0, -0.5f, 0}, true, {reach_mid, -0.5f, 0}},
        {"inside on the wrong side of a leg: goes home", leg, leg, {-0.05f, -0.5f, 0}, {-0.2f, -0.5f, 0}, far_right,
         true, {reach_mid, -0.5f, 0}},
        {"went right through: back where it came from", leg, leg, {-0.2f, -0.5f, 0}, {0.2f, -0.5f, 0}, far_right, true,
         {reach_mid, -0.5f, 0}},
        {"went right through to its home: let be", leg, leg, {-0.2f, -0.5f, 0}, {0.2f, -0.5f, 0}, {-1, -0.5f, 0},
         false, {-0.2f, -0.5f, 0}},
        {"a solid swept through a still point: back to the side it was on",
         cloth_shape::capsule({0.3f, 0, 0}, {0.3f, -1, 0}, 0.05f, 0.05f),
         cloth_shape::capsule({-0.3f, 0, 0}, {-0.3f, -1, 0}, 0.05f, 0.05f), {0, -0.5f, 0}, {0, -0.5f, 0}, far_right,
         true, {0.36f, -0.5f, 0}},
        {"far away on the other side, having moved little: untouched", leg, leg, {-0.6f, -0.5f, 0}, {-0.59f, -0.5f, 0},
         far_right, false, {-0.6f, -0.5f, 0}},
        {"on the axis with nothing to tell a side: leaves upwards", cloth_shape::sphere({0, 0, 0}, 0.1f),
         cloth_shape::sphere({0, 0, 0}, 0.1f), {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, true, {0, 0.1f + margin, 0}},
    };
    for (const tcase& t : cases) {
        // The push moves its point in place, so it works on a copy and the table stays as written.
        glm::vec3 p = t.p;
        glm::vec3 normal{0.0f};
        EXPECT_EQ(cloth_shape_push_out(t.now, t.before, p, margin, t.from, t.home, normal), t.moves) << t.what;
        EXPECT_NEAR(p.x, t.expected.x, 1e-5f) << t.what;
        EXPECT_NEAR(p.y, t.expected.y, 1e-5f) << t.what;
        EXPECT_NEAR(p.z, t.expected.z, 1e-5f) << t.what;
        // The normal is checked only after a push. The distance check holds for every way out,
        // whichever side was chosen.
        if (t.moves) {
            EXPECT_NEAR(glm::length(normal), 1.0f, 1e-5f) << t.what;
            EXPECT_GE(cloth_shape_distance(t.now, p), margin - 1e-5f) << t.what;
        }
    }
}

TEST(cloth_shape, lerp_moves_ends_and_radii_together) {
    const cloth_shape a = cloth_shape::capsule({0, 0, 0}, {0, -1, 0}, 0.1f, 0.2f);
    const cloth_shape b = cloth_shape::capsule({2, 0, 0}, {2, 1, 0}, 0.3f, 0.0f);
    // The ends' heights -1 and 1 average to 0, so both ends meet at (1, 0, 0) while the radii stay
    // apart: (0.1 + 0.3) / 2 = 0.2 and (0.2 + 0) / 2 = 0.1.
    const cloth_shape m = cloth_shape_lerp(a, b, 0.5f);
    EXPECT_EQ(m.start, glm::vec3(1, 0, 0));
    EXPECT_EQ(m.end, glm::vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(m.start_radius_m, 0.2f);
    EXPECT_FLOAT_EQ(m.end_radius_m, 0.1f);
}

}  // namespace
}  // namespace lumetta
