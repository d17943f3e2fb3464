#include <gtest/gtest.h>

#include "app/scene_builder.h"
#include "core/sys.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

struct scene_description : ::testing::Test {
    engine_log log;
    engine services{log};
    world w{log};
    scene_description() {
        log.set_echo_to_stderr(false);
        w.set_services(&services);
    }
    scene_build_result build(const std::string& text) { return build_scene_from_text(w, services, text, "test.json"); }
    static std::string joined(const scene_build_result& r) {
        std::string all;
        for (const auto& e : r.errors) all += e + "\n";
        return all;
    }
};

TEST_F(scene_description, builds_nodes_components_references_and_templates_inactive_until_asked) {
    auto r = build(R"({
      "templates": [{"name": "spot", "components": [{"type": "light", "light_type": "spot", "spot_angle_deg": 40}]}],
      "nodes": [
        {"name": "rig", "position": [0, 0, -3], "children": [
          {"name": "cam", "position": [0, 1.5, 0], "components": [
            {"type": "camera", "fov_deg": 40, "layers": [0, 5], "post_volume": "@fx"},
            {"type": "bone_angle", "m_angle": [5, 10, 0], "enabled": false}]}]},
        {"name": "fx", "components": [{"type": "volume", "effects": {"vignette": {"smoothness": 0.001}}}]}
      ]})");
    ASSERT_TRUE(r.ok) << joined(r);
    EXPECT_FALSE(r.root->active_self());
    node* cam = r.root->find("rig/cam");
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->world_position().z, -3.0f);
    camera* c = cam->get<camera>();
    EXPECT_EQ(c->fov_deg, 40.0f);
    EXPECT_EQ(c->culling_mask, (1u << 0) | (1u << 5));
    EXPECT_EQ(c->post_volume, r.root->find("fx")->get<volume>());
    EXPECT_EQ(r.root->find("fx")->get<volume>()->profile.vignette->smoothness(), 0.01f);  // clamped
    EXPECT_FALSE(r.root->find("fx")->get<volume>()->profile.bloom.has_value());
    node* spot = w.template_root().find("spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->get<light>()->type, light_type::spot);
}

TEST_F(scene_description, faults_are_reported_by_name_and_nothing_is_kept) {
    struct tcase {
        std::string text, expected;
    };
    const std::vector<tcase> cases = {
        {R"({"nodes": [{"name": "a", "components": [{"type": "teleporter"}]}]})", "unknown component kind 'teleporter'"},
        {R"({"nodes": [{"name": "a", "components": [{"type": "camera", "fov": 40}]}]})", "unknown field 'fov'"},
        {R"({"nodes": [{"name": "a", "components": [{"type": "camera", "fov_deg": "wide"}]}]})", "fov_deg must be a number"},
        {R"({"nodes": [{"name": "a", "components": [{"type": "ui_back", "m_back": "@nowhere"}]}]})", "'@nowhere' points at no node"},
        {R"({"nodes": [{"name": "a", "components": [{"type": "ui_back"}]}]})", "m_back is required"},
        {R"({"nodes": [{"name": "a", "components": [{"type": "ui_back", "m_back": "@a"}]}, {"extend": "//ghost"}]})", "points at no node"},
        {R"({"nodes": [{"name": "a", "model": "models/missing.glb"}]})", "model 'models/missing.glb' not found"},
        {R"({"nodes": [{"name": "a", "colour": 3}]})", "unknown key 'colour'"},
        {R"({"nodes": [ {"name": "a"} )", "test.json"},
    };
    for (const auto& t : cases) {
        auto r = build(t.text);
        EXPECT_FALSE(r.ok) << t.text;
        EXPECT_NE(joined(r).find(t.expected), std::string::npos) << joined(r);
        EXPECT_EQ(r.root, nullptr);
    }
}

TEST_F(scene_description, an_optional_reference_may_be_absent) {
    auto r = build(R"({"nodes": [{"name": "a", "components": [{"type": "camera"}]}]})");
    ASSERT_TRUE(r.ok) << joined(r);
    EXPECT_EQ(r.root->find("a")->get<camera>()->post_volume, nullptr);
}

}  // namespace
}  // namespace lumetta
