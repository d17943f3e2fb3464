// The reaching maths on its own: a hinge bend for a wanted distance, shortest rotations and
// look angles, each against a table of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "character/joint_limits.h"
#include "character/limb_ik.h"
#include "platform/scene/node.h"

namespace lumetta {
namespace {

TEST(limb_ik, the_hinge_bend_gives_the_wanted_distance_or_the_nearest_its_range_allows) {
    // Two 0.3 m bones hanging down; a bend about x folds the lower one.
    const hinge_chain chain{{0, -0.3f, 0}, {0, -0.3f, 0}, {0, 0, 0}, 0.0f, 150.0f};
    struct row {
        float distance, expected_deg;
    } rows[] = {{0.6f, 0.0f}, {0.3f * std::sqrt(2.0f), 90.0f}, {0.3f, 120.0f}, {2.0f, 0.0f}, {0.0f, 150.0f}};
    for (const row& r : rows) EXPECT_NEAR(hinge_bend_for_distance(chain, r.distance), r.expected_deg, 0.01f) << r.distance;
    // A range of one side only: the answer never crosses to the other side.
    const hinge_chain knee{{0, -0.3f, 0}, {0, -0.3f, 0}, {0, 0, 0}, -150.0f, 0.0f};
    EXPECT_NEAR(hinge_bend_for_distance(knee, 0.3f), -120.0f, 0.01f);
}

TEST(limb_ik, shortest_rotations_and_look_angles) {
    const glm::vec3 dirs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {0.3f, -0.5f, 0.8f}};
    for (const glm::vec3& from : dirs)
        for (const glm::vec3& to : dirs) {
            const glm::vec3 got = rotation_between(from, to) * glm::normalize(from);
            EXPECT_NEAR(glm::length(got - glm::normalize(to)), 0.0f, 1e-5f);
        }
    for (float s : {1.0f, -1.0f})
        for (const glm::vec3& d : dirs) {
            if (std::abs(d.y) > 0.99f) continue;
            const glm::vec3 got = euler_deg_to_quat(look_euler(d, s)) * glm::vec3(0, 0, s);
            EXPECT_NEAR(glm::length(got - glm::normalize(d)), 0.0f, 1e-5f);
        }
}

TEST(joint_limits, the_shipped_table_mirrors_left_and_right_and_picks_the_euler_triple_inside_a_range) {
    std::string error;
    joint_limits limits;
    std::ifstream in(std::string(LUMETTA_SOURCE_DIR) + "/assets/config/joint_limits.json");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(limits.parse(text.str(), error)) << error;
    EXPECT_EQ(limits.ranges().size(), 44u);
    for (const auto& [name, r] : limits.ranges()) {
        if (name.size() < 2 || name.substr(name.size() - 2) != "_L") continue;
        const angle_range m = limits.range(name.substr(0, name.size() - 2) + "_R");
        EXPECT_EQ(m.min_deg, glm::vec3(r.min_deg.x, -r.max_deg.y, -r.max_deg.z)) << name;
        EXPECT_EQ(m.max_deg, glm::vec3(r.max_deg.x, -r.min_deg.y, -r.min_deg.z)) << name;
    }
    // A thigh raised past 90 degrees reads back as x 76, y 180, z 180; within its range it is x 104.
    const glm::vec3 got = limits.euler_within("thigh_L", euler_deg_to_quat({104, 4, 6}));
    EXPECT_NEAR(got.x, 104.0f, 1e-3f);
    EXPECT_NEAR(got.y, 4.0f, 1e-3f);
    EXPECT_NEAR(got.z, 6.0f, 1e-3f);
    for (const char* bad : {"[]", "{\"joints\": {\"a\": {\"x\": [1, 0], \"y\": [0, 0], \"z\": [0, 0]}}}",
                            "{\"joints\": {\"a\": {\"x\": [0, 1]}}}"})
        EXPECT_FALSE(joint_limits().parse(bad, error)) << bad;
}

}  // namespace
}  // namespace lumetta
