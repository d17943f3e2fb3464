// The light gizmo: the cone of a spot light (ring, four edges, an axis as long as the range), the
// three circles of any other light, which renderers it shows, and the shipped templates' gizmos on
// the gizmo layer with the cone along the beam.
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/scene_builder.h"
#include "lighting/light_debug_show.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

using testing::studio_fixture;

// Checks the outlines that light_debug_show draws for its light: first the ring radius function
// alone, then gizmos assembled in the test, then the templates of the shipped scene file. The
// gizmo takes the light's values when the world steps, so a test sets the light, runs frames and
// only then reads the points of the line renderers. Gizmos assembled here are checked in local
// coordinates, while the cone of the shipped spot is carried through world matrices and compared
// with the light's forward direction.
TEST(spot_ring_radius, half_the_spot_angle_is_the_cones_half_angle_at_height_one_half) {
    struct row {
        float spot_angle_deg, radius;
    };
    // The radius is 0.5 * tan(angle / 2): 90 degrees gives 0.5 * tan(45) = 0.5, and 45 degrees
    // gives 0.5 * tan(22.5) = 0.2071068. The 0.5235988 is 30 degrees in radians, half of 60.
    for (const row& r : {row{0, 0}, row{90, 0.5f}, row{60, 0.5f * std::tan(0.5235988f)}, row{45, 0.2071068f}}) {
        EXPECT_NEAR(spot_ring_radius(r.spot_angle_deg), r.radius, 1e-5f) << r.spot_angle_deg;
    }
    // 0.5 * tan(89.95 degrees) is about 573, so the bound of 500 leaves some room.
    EXPECT_GT(spot_ring_radius(179.9f), 500.0f);  // unbounded towards 180
}

// A light with a gizmo built in code: every renderer hidden, as in a template.
struct gizmo : ::testing::Test {
    studio_fixture s;
    light* l = nullptr;
    light_debug_show* g = nullptr;

    // Each call points l and g at the new lamp, so a test works with one gizmo at a time. The
    // counts set how many renderers exist, which lets a test leave out the lines altogether.
    void make(light_type type, int circles, int lines) {
        node* n = s.w->create_node("lamp", s.light_root);
        l = &n->add_component<light>();
        l->type = type;
        g = &n->add_component<light_debug_show>();
        g->m_light = l;
        auto renderer = [&](const std::string& name) {
            node* r = s.w->create_node(name, n);
            // Starting inactive lets the tests tell a renderer the gizmo switched on from one it
            // left alone.
            r->set_active(false);
            auto& line = r->add_component<line_renderer>();
            line.world_space = false;
            return &line;
        };
        for (int i = 0; i < circles; ++i) g->m_circular.push_back(renderer("circle" + std::to_string(i)));
        for (int i = 0; i < lines; ++i) {
            line_renderer* line = renderer("line" + std::to_string(i));
            // Point 1 starts far from every expected position, so an update that skipped it would
            // show.
            line->points = {{0, 0.05f, 0}, {9, 9, 9}};  // point 0 is the template's apex
            g->m_lines.push_back(line);
        }
    }
    static bool on(const line_renderer* r) { return r->owner().active_self(); }
};

void expect_near(const glm::vec3& a, const glm::vec3& b, const char* what) {
    // One distance covers all three axes with a single tolerance, and the message prints the point
    // actually found.
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-5f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

TEST_F(gizmo, a_spot_light_draws_its_cone_and_an_axis_that_follows_the_range) {
    make(light_type::spot, 3, 5);
    // At 90 degrees the ring has radius 0.5 and sits at height 0.5 on the local Y axis, which
    // gives the round coordinates below.
    l->spot_angle_deg = 90.0f;
    l->range_m = 4.0f;
    s.frames(1);
    EXPECT_TRUE(on(g->m_circular[0]));
    EXPECT_FALSE(on(g->m_circular[1]));  // the circles a spot does not use keep their template state
    EXPECT_FALSE(on(g->m_circular[2]));
    for (line_renderer* line : g->m_lines) EXPECT_TRUE(on(line));

    const auto& ring = g->m_circular[0]->points;
    // With 36 points the step is 10 degrees, counted from +Z towards +X: point i lies at (r *
    // sin(10i), 0.5, r * cos(10i)). The 0.17453292 below is 10 degrees in radians.
    ASSERT_EQ(ring.size(), 36u);
    expect_near(ring[0], {0, 0.5f, 0.5f}, "point 0 towards +Z");
    expect_near(ring[1], {0.5f * std::sin(0.17453292f), 0.5f, 0.5f * std::cos(0.17453292f)}, "10 degrees on, towards +X");
    expect_near(ring[9], {0.5f, 0.5f, 0}, "a quarter round at +X");
    for (int edge = 0; edge < 4; ++edge) {
        expect_near(g->m_lines[edge]->points[1], ring[edge * 9], "an edge ends on the ring");
        expect_near(g->m_lines[edge]->points[0], {0, 0.05f, 0}, "the apex is the template's");
    }
    expect_near(g->m_lines[4]->points[1], {0, 4, 0}, "the axis is as long as the range");

    l->range_m = 7.5f;
    // tan(0) is 0, so the radius vanishes and every ring point falls on (0, 0.5, 0); point 20
    // stands for them all.
    l->spot_angle_deg = 0.0f;
    s.frames(1);
    expect_near(g->m_lines[4]->points[1], {0, 7.5f, 0}, "the axis follows the range at the next frame");
    expect_near(g->m_circular[0]->points[20], {0, 0.5f, 0}, "a closed cone folds the ring onto the axis");
}

TEST_F(gizmo, any_other_light_draws_three_equal_circles_whatever_its_range) {
    for (light_type type : {light_type::point, light_type::directional}) {
        // No lines are made here, so the drawing of these types must get by with an empty m_lines.
        make(type, 3, 0);
        l->range_m = 12.0f;
        s.frames(1);
        // Each circle holds the same points in its local XZ plane, so a tilt between them can only
        // come from their nodes. Point 27 is at 270 degrees, where the sine is -1 and the cosine
        // 0.
        for (line_renderer* c : g->m_circular) {
            EXPECT_TRUE(on(c));
            ASSERT_EQ(c->points.size(), 36u);
            expect_near(c->points[0], {0, 0, 0.5f}, "point 0 towards +Z");
            expect_near(c->points[27], {-0.5f, 0, 0}, "three quarters round at -X");
        }
        // The old lamp goes before the next one is made; l and g must not be read again until
        // make() has set them.
        s.w->destroy(&l->owner());
        s.frames(1);
    }
}

// ---- the shipped light templates ----

// In a world of their own: the test studio brings templates of the same names.
struct shipped_gizmo : ::testing::Test {
    // The engine and the world are both built on the log, so it has to be declared before them;
    // members are also destroyed in reverse order, which keeps it alive until the last.
    engine_log log;
    engine services{log};
    world w{log};
    node* lights = nullptr;
    shipped_gizmo() {
        log.set_echo_to_stderr(false);
        w.set_services(&services);
        lights = w.create_node("lights");
        std::ifstream in(std::string(LUMETTA_SOURCE_DIR) + "/assets/scene/studio.json");
        std::stringstream text;
        text << in.rdbuf();
        const nlohmann::json studio = nlohmann::json::parse(text.str());
        // Only templates tagged "light" are handed to the builder, so the rest of the studio scene
        // plays no part in these tests.
        nlohmann::json light_templates = nlohmann::json::array();
        for (const auto& t : studio.at("templates"))
            if (t.value("tag", "") == "light") light_templates.push_back(t);
        const nlohmann::json only_templates = {{"templates", light_templates}};
        const scene_build_result r = build_scene_from_text(w, services, only_templates.dump(), "templates");
        std::string all;
        for (const auto& e : r.errors) all += e + "\n";
        // A fatal assertion cannot be used in a constructor, so a failed build is recorded here
        // and the test body still runs.
        EXPECT_TRUE(r.ok) << all;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.step(1.0f / 60.0f);
    }
    light_debug_show* place(const char* name, const glm::vec3& at, const glm::vec3& euler_deg) {
        node* t = w.template_root().find(name);
        // Null tells the caller that the template is missing; the tests assert on it before using
        // the gizmo.
        if (!t) return nullptr;
        node* n = w.instantiate(*t, lights);
        n->set_local_position(at);
        n->get<bone_angle>()->m_angle = euler_deg;  // the light's override sets its rotation
        return n->get<light_debug_show>();
    }
};

TEST_F(shipped_gizmo, every_template_draws_on_the_gizmo_layer_in_its_own_space) {
    for (const char* name : {"point", "spot", "directional"}) {
        light_debug_show* g = place(name, {0, 1, 0}, {0, 0, 0});
        ASSERT_NE(g, nullptr) << name;
        EXPECT_EQ(g->m_light, g->owner().get<light>()) << name << ": the copy shows its own light";
        frames(2);
        std::vector<line_renderer*> lines;
        g->owner().get_all_in_children<line_renderer>(lines, true);
        EXPECT_GE(lines.size(), 3u) << name;
        for (line_renderer* line : lines) {
            EXPECT_EQ(line->owner().layer(), 5) << name << "/" << line->owner().name();
            EXPECT_FALSE(line->world_space) << name << "/" << line->owner().name();
        }
    }
}

TEST_F(shipped_gizmo, the_spot_cone_opens_along_the_beam_and_its_axis_reaches_the_range) {
    light_debug_show* g = place("spot", {1, 2, 3}, {30, 40, 0});
    ASSERT_NE(g, nullptr);
    light* l = g->m_light;
    frames(2);
    const glm::vec3 apex = g->owner().world_position();
    const glm::vec3 beam = g->owner().forward();  // where the renderer sends the light
    line_renderer* axis = g->m_lines.at(4);
    // The fourth component of 1 makes the matrix apply the node's translation as well as its
    // rotation.
    const glm::vec3 tip = glm::vec3(axis->owner().world_matrix() * glm::vec4(axis->points[1], 1));
    // The axis runs along local +Y while the light shines along forward(), so the tip can only
    // land here if the template turns the gizmo's nodes to match.
    EXPECT_NEAR(glm::distance(tip, apex + beam * l->range_m), 0.0f, 1e-4f);

    line_renderer* ring = g->m_circular.at(0);
    // Points spaced evenly round a circle average to its centre, so this finds the middle of the
    // ring whatever the spot angle is. It must lie half a unit along the beam, the ring's height
    // in the local drawing.
    glm::vec3 centre(0.0f);
    for (const glm::vec3& p : ring->points) centre += glm::vec3(ring->owner().world_matrix() * glm::vec4(p, 1));
    centre /= static_cast<float>(ring->points.size());
    EXPECT_NEAR(glm::distance(centre, apex + beam * 0.5f), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace lumetta
