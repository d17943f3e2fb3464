/*
 * Turns short JSON scene descriptions into node trees with build_scene_from_text and checks either
 * the tree or the errors that come back. The fixture owns the log, the engine services and the
 * world, and its build helper passes each description on under the source name test.json. Good
 * descriptions are checked through the returned root, the world's template root and the component
 * fields. Bad ones must give a false ok, a null root and an error holding the expected text. A
 * picture that can't be loaded is a third outcome: the build succeeds and the log carries the
 * message.
 */
#include <gtest/gtest.h>

#include "app/scene_builder.h"
#include "core/sys.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/png_writer.h"
#include "support/studio_fixture.h"

#include <fstream>

namespace lumetta {
namespace {

// The log comes first because the services and the world are constructed from it: members are
// built in this order and destroyed in reverse, so it outlives both. GoogleTest makes a new
// fixture for each test, but builds inside one test share one world.
struct scene_description : ::testing::Test {
    engine_log log;
    engine services{log};
    world w{log};
    scene_description() {
        log.set_echo_to_stderr(false);
        w.set_services(&services);
    }
    scene_build_result build(const std::string& text) { return build_scene_from_text(w, services, text, "test.json"); }
    // Puts each error on its own line, so a case can search for its text wherever it falls among
    // the errors, and a failed check can print them all.
    static std::string joined(const scene_build_result& r) {
        std::string all;
        for (const auto& e : r.errors) all += e + "\n";
        return all;
    }
};

// The camera names "@fx" before that node appears in the text, so a reference has to resolve
// whatever the order of declaration.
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
    // Stops here on failure, since the lines below dereference the root and a failed build leaves
    // it null.
    ASSERT_TRUE(r.ok) << joined(r);
    EXPECT_FALSE(r.root->active_self());
    node* cam = r.root->find("rig/cam");
    ASSERT_NE(cam, nullptr);
    // The camera's own z is 0 and its parent rig sits at z = -3, so this value shows that the
    // parent's offset was applied.
    EXPECT_FLOAT_EQ(cam->world_position().z, -3.0f);
    camera* c = cam->get<camera>();
    EXPECT_EQ(c->fov_deg, 40.0f);
    // Layers are bit numbers: [0, 5] becomes 1 + 32 = 33.
    EXPECT_EQ(c->culling_mask, (1u << 0) | (1u << 5));
    // The description points at a node, but the field receives that node's volume component.
    EXPECT_EQ(c->post_volume, r.root->find("fx")->get<volume>());
    EXPECT_EQ(r.root->find("fx")->get<volume>()->profile.vignette->smoothness(), 0.01f);  // clamped
    // An effect the description doesn't list stays an empty optional instead of getting default
    // settings.
    EXPECT_FALSE(r.root->find("fx")->get<volume>()->profile.bloom.has_value());
    // Templates are kept under the world's template root, apart from the tree in r.root.
    node* spot = w.template_root().find("spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->get<light>()->type, light_type::spot);
}

TEST_F(scene_description, faults_are_reported_by_name_and_nothing_is_kept) {
    struct tcase {
        std::string text, expected;
    };
    // In the extend case node a resolves, its m_back pointing at itself, which leaves //ghost as
    // the path without a node. The last text is cut off before its closing brackets, so the
    // message is only required to hold the source name.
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
        // One fault is enough to withhold the whole tree: the caller gets no partial scene to
        // clean up.
        EXPECT_EQ(r.root, nullptr);
    }
}

// A value of the wrong JSON type anywhere in the description is a fault like any other: reported
// with the place and the field, never a thrown type error that ends the program.
TEST_F(scene_description, values_of_the_wrong_json_type_are_reported_by_name) {
    struct tcase {
        std::string text, expected;
    };
    // Wraps a component body in a one-node description. Faults in a node's own keys, or in extend
    // and include, lie outside the component list, so those cases spell out the whole text.
    auto comp = [](const std::string& body) { return R"({"nodes": [{"name": "a", "components": [)" + body + "]}]}"; };
    // The 1e300 layer and the 1e30 floor size are proper JSON numbers but far beyond an int, so
    // they must be refused by range, not converted.
    const std::vector<tcase> cases = {
        {comp(R"({"type": "volume", "effects": {"color": {"contrast": "10"}}})"), "effects.color: contrast must be a number"},
        {comp(R"({"type": "volume", "effects": {"bloom": {"active": 1}}})"), "effects.bloom: active must be true or false"},
        {comp(R"({"type": "volume", "effects": {"bloom": {"tint": [1, 1]}}})"), "effects.bloom: tint must be a list of 4 numbers"},
        {comp(R"({"type": "volume", "effects": {"white": {"tint": 1, "hue": 2}}})"), "effects.white: unknown field 'hue'"},
        {comp(R"({"type": "volume", "effects": {"glow": {}}})"), "effects: unknown effect 'glow'"},
        {comp(R"({"type": "volume", "effects": {"depth": 3}})"), "effects.depth must be an object"},
        {comp(R"({"type": "volume", "effects": [1]})"), "effects must be an object"},
        {comp(R"({"type": "camera", "layers": "all"})"), "layers must be a list of layer numbers 0 to 31"},
        {comp(R"({"type": "camera", "layers": [1e300]})"), "layers must be a list of layer numbers 0 to 31"},
        {comp(R"({"type": "line_renderer", "points": [[0, "up", 1]]})"), "points must be a list of 3-number points"},
        {comp(R"({"type": "mesh_renderer", "mesh": {"quad": [1, 1]}, "material": {"metallic": "high"}})"), "material metallic must be a number"},
        {comp(R"({"type": "mesh_renderer", "mesh": {"quad": [1, 1]}, "material": {"floats": {"_BlurSize": null}}})"), "material floats must map names to numbers"},
        {comp(R"({"type": "mesh_renderer", "mesh": {"floor": [1, 1, 1e30]}})"), "mesh floor cells must be a whole number from 1 to 1024"},
        {R"({"nodes": [{"name": "a", "active": "yes"}]})", "node 'a': active must be true or false"},
        {R"({"nodes": [{"name": "a", "position": [0, "x", 0]}]})", "node 'a': position must be a list of 3 numbers"},
        {R"({"nodes": [{"name": "a", "backdrop_catalog": 3}]})", "node 'a': backdrop_catalog must be an object with a catalog"},
        {R"({"nodes": [{"extend": 5}]})", "extend must be a path string"},
        {R"({"nodes": [{"include": ["x"]}]})", "include must be a resource name"},
    };
    for (const auto& t : cases) {
        // Declared before the macro because ASSERT_NO_THROW runs its statement in an inner block,
        // and r is read after it.
        scene_build_result r;
        ASSERT_NO_THROW(r = build(t.text)) << t.text;
        EXPECT_FALSE(r.ok) << t.text;
        EXPECT_NE(joined(r).find(t.expected), std::string::npos) << t.text << "\n" << joined(r);
        EXPECT_EQ(r.root, nullptr);
    }
}

// A lost or damaged picture costs that picture only: the studio starts, the log says what is missing.
TEST_F(scene_description, a_missing_backdrop_or_damaged_wall_picture_is_logged_and_the_scene_still_builds) {
    testing::temp_folder assets;
    std::filesystem::create_directories(assets.path() / "backdrops");
    std::filesystem::create_directories(assets.path() / "set");
    const std::uint8_t rgb[4 * 4 * 3] = {};
    const std::vector<std::uint8_t> png = encode_png_rgb(rgb, 4, 4, 12, false);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // build reads them.
    std::ofstream(assets.path() / "backdrops" / "here.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Half of the same bytes gives a file that exists but can't be decoded, a different failure
    // from the absent gone.jpg.
    std::ofstream(assets.path() / "set" / "wall.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size() / 2));
    std::ofstream(assets.path() / "backdrops" / "catalog.json")
        << R"([{"name": "here", "file": "here.png"}, {"name": "gone", "file": "gone.jpg"}])";
    // Has to precede the build, which looks up the catalog and the texture through these services.
    services.resources = resources(assets.path());

    auto r = build(R"({"nodes": [{"name": "background", "backdrop_catalog": {"catalog": "backdrops/catalog.json"},
      "children": [{"name": "studio", "children": [{"name": "plane", "components": [{"type": "mesh_renderer",
        "mesh": {"quad": [10, 6]}, "material": {"kind": "backdrop", "texture": "set/wall.png"}}]}]}]}]})");
    ASSERT_TRUE(r.ok) << joined(r);
    node* back = r.root->find("background");
    EXPECT_NE(back->find("here"), nullptr);
    EXPECT_EQ(back->find("gone"), nullptr);
    EXPECT_NE(back->find("studio/plane"), nullptr);
    // The material survives with a null texture, so the plane is still there to be drawn without
    // its picture.
    EXPECT_EQ(back->find("studio/plane")->get<mesh_renderer>()->materials[0].base_color_texture, nullptr);
    EXPECT_TRUE(log.contains("backdrop 'gone': picture 'gone.jpg' not found"));
    EXPECT_TRUE(log.contains("material texture 'set/wall.png'"));
}

// Counterpart of the m_back case above: a missing required reference fails the build, while a
// missing post_volume is just null.
TEST_F(scene_description, an_optional_reference_may_be_absent) {
    auto r = build(R"({"nodes": [{"name": "a", "components": [{"type": "camera"}]}]})");
    ASSERT_TRUE(r.ok) << joined(r);
    EXPECT_EQ(r.root->find("a")->get<camera>()->post_volume, nullptr);
}

}  // namespace
}  // namespace lumetta
