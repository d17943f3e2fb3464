// The glTF loader on the skinned strip: what it reads, how it converts space and winding, the
// .gltf variants, and the --check-model text.
#include <sstream>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/model/gltf_loader.h"
#include "platform/model/model_description.h"
#include "support/gltf_fixture.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

using testing::make_skinned_strip;
using testing::skinned_strip;

// Loads the strip through the in-memory path, with options that can leave out parts such as the
// normals. A failure is recorded here and null is returned, so callers check the pointer before
// they use it.
std::shared_ptr<model_asset> load_strip(const testing::strip_options& options = {}) {
    const auto bytes = make_skinned_strip(options).builder.glb();
    load_result r = load_gltf_memory(bytes.data(), bytes.size(), "strip.glb");
    EXPECT_EQ(r.error, "");
    return r.asset;
}

void expect_near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A quaternion and its negation describe the same rotation, so the dot product may be 1 or -1; the
// absolute value accepts both.
void expect_same_rotation(const glm::quat& a, const glm::quat& b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << "rotations differ";
}

// With column vectors the rightmost factor acts first: scale, then rotation, then translation,
// which is the order glTF defines for a node.
glm::mat4 local_matrix(const model_node& n) {
    return glm::translate(glm::mat4(1.0f), n.translation) * glm::mat4_cast(n.rotation) *
           glm::scale(glm::mat4(1.0f), n.scale);
}

// Climbs from the node to its root, putting each parent's matrix on the left, until a negative
// parent index ends the walk. For the body this gives local(0) * local(1) * local(5).
glm::mat4 world_matrix(const model_asset& a, int i) {
    glm::mat4 m(1.0f);
    for (int n = i; n >= 0; n = a.nodes[static_cast<std::size_t>(n)].parent) m = local_matrix(a.nodes[static_cast<std::size_t>(n)]) * m;
    return m;
}

TEST(model_loader, reads_the_strips_hierarchy_mesh_skin_material_and_clips) {
    auto a = load_strip();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->file, "strip.glb");
    ASSERT_EQ(a->nodes.size(), 6u);
    // The position of a name in this list is its node index, and the parent, child, mesh and joint
    // numbers below rely on that order.
    const char* names[] = {"mannequin", "armature", "hips", "spine", "head", "body"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(a->nodes[i].name, names[i]);
    EXPECT_EQ(a->roots, std::vector<int>{0});
    EXPECT_EQ(a->nodes[1].children, (std::vector<int>{2, 5}));
    EXPECT_EQ(a->nodes[5].parent, 1);
    EXPECT_EQ(a->nodes[5].mesh, 0);
    EXPECT_EQ(a->nodes[5].skin, 0);

    ASSERT_EQ(a->meshes.size(), 1u);
    const model_mesh& mesh = a->meshes[0];
    EXPECT_EQ(mesh.name, "body");
    EXPECT_EQ(mesh.target_names, (std::vector<std::string>{"blink", "smile"}));
    // Weights stay glTF fractions in the asset; the change to engine units happens when the model
    // is placed in a scene.
    EXPECT_EQ(mesh.default_weights, (std::vector<float>{0.0f, 0.25f}));
    ASSERT_EQ(mesh.primitives.size(), 1u);
    const mesh_data& g = *mesh.primitives[0].geometry;
    EXPECT_EQ(g.positions.size(), std::size_t(skinned_strip::vertex_count));
    EXPECT_EQ(g.normals.size(), g.positions.size());
    EXPECT_EQ(g.uvs.size(), g.positions.size());
    EXPECT_EQ(g.indices.size(), std::size_t(3 * skinned_strip::triangle_count));
    ASSERT_EQ(g.targets.size(), 2u);
    EXPECT_EQ(g.targets[0].name, "blink");
    EXPECT_EQ(g.targets[1].name, "smile");
    // Vertex joints are positions in the skin's joint list, not node indices. Slots 1 and 2 lead
    // through the list {2, 3, 4} to nodes 3 and 4, so vertex 4 is shared equally by spine and
    // head.
    EXPECT_EQ(g.joints[4], glm::u16vec4(1, 2, 0, 0));
    EXPECT_EQ(g.weights[4], glm::vec4(0.5f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(mesh.primitives[0].material, 0);

    ASSERT_EQ(a->skins.size(), 1u);
    EXPECT_EQ(a->skins[0].name, "armature");
    EXPECT_EQ(a->skins[0].joints, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(a->skins[0].inverse_bind.size(), 3u);
    EXPECT_EQ(a->skins[0].skeleton, 2);

    ASSERT_EQ(a->materials.size(), 1u);
    const material& m = a->materials[0];
    EXPECT_EQ(m.name, "skin");
    EXPECT_FLOAT_EQ(m.base_color.g, 0.7f);
    EXPECT_FLOAT_EQ(m.roughness, 0.5f);
    EXPECT_FLOAT_EQ(m.get_float("_Glossiness"), 0.5f);
    ASSERT_TRUE(m.base_color_texture);
    EXPECT_EQ(m.base_color_texture->name, "skin_tex");
    EXPECT_EQ(m.base_color_texture->width, 2);
    EXPECT_EQ(m.base_color_texture->height, 2);
    // Four RGBA pixels of four bytes each, in the order red, green, blue, white; swapped channels
    // or rows would change the sequence.
    EXPECT_EQ(m.base_color_texture->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(a->images.size(), 1u);

    ASSERT_EQ(a->clips.size(), 2u);
    EXPECT_EQ(a->clips[0].name, "stand");
    EXPECT_FLOAT_EQ(a->clips[0].duration_s, 1.0f);
    EXPECT_EQ(a->clips[0].channels.size(), 2u);
    EXPECT_EQ(a->clips[1].name, "wave");
    EXPECT_FLOAT_EQ(a->clips[1].duration_s, 2.0f);
    ASSERT_EQ(a->clips[1].channels.size(), 4u);
    const anim_channel& weights = a->clips[1].channels[2];
    EXPECT_EQ(weights.path, anim_path::weights);
    EXPECT_EQ(weights.node, 5);
    EXPECT_EQ(weights.target_count, 2);
    // Weight keys lie flat, target_count values for each key. Three keys of two targets make six
    // numbers, and the middle key sets blink to 1 and smile to 0.5.
    EXPECT_EQ(weights.weights, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f}));
    EXPECT_TRUE(a->clips[1].channels[3].step);
    EXPECT_FALSE(a->clips[1].channels[0].step);
}

TEST(model_loader, mirrors_z_into_scene_space) {
    auto a = load_strip();
    ASSERT_TRUE(a);
    const mesh_data& g = *a->meshes[0].primitives[0].geometry;
    for (int v = 0; v < skinned_strip::vertex_count; ++v) {
        const glm::vec3 p = skinned_strip::gltf_position(v);
        expect_near(g.positions[static_cast<std::size_t>(v)], {p.x, p.y, -p.z});
        // These normals point straight along z although the strip leans, so they also show that
        // normals in the file are kept and not recomputed.
        expect_near(g.normals[static_cast<std::size_t>(v)], {0.0f, 0.0f, -1.0f});
    }
    // Morph deltas, the sparse "smile" included.
    expect_near(g.targets[0].position_deltas[6], {0.1f, 0.0f, 0.0f});
    expect_near(g.targets[1].position_deltas[4], {0.0f, 0.0f, -0.2f});
    // Vertex 3 has no smile offset, and a sparse target must still yield a zero for it so that
    // deltas line up with the vertices.
    expect_near(g.targets[1].position_deltas[3], {0.0f, 0.0f, 0.0f});

    // Translations lose z's sign; a yaw about +Y turns the other way.
    const model_node& root = a->nodes[0];
    expect_near(root.translation, {0.0f, 0.0f, -2.0f});
    expect_same_rotation(root.rotation, glm::angleAxis(glm::radians(-skinned_strip::root_yaw_deg), glm::vec3(0, 1, 0)));
    // Node translations are local to the parent, and each one is mirrored on its own: the hips'
    // 0.5 becomes -0.5 whatever the root above it does.
    expect_near(a->nodes[2].translation, {0.0f, 0.0f, -0.5f});

    // The inverse binds were written as inverse(joint world) * body world; converted, they must
    // still agree with the converted node transforms.
    const model_skin& skin = a->skins[0];
    // The bind relation is checked through the body's world matrix because the mesh node has a
    // transform of its own. Since inverse_bind is inverse(joint) * body, multiplying by the
    // joint's world matrix must give the body's matrix back for each joint.
    const glm::mat4 body = world_matrix(*a, 5);
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        const glm::mat4 m = world_matrix(*a, skin.joints[j]) * skin.inverse_bind[j];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], body[c][r], 1e-5f) << "joint " << j;
    }

    // Clip keys: the wave's 90 degrees about Z stays about Z; the lean about X flips.
    const anim_clip& wave = a->clips[1];
    // Rotation keys are stored as x, y, z, w in a vec4, while the glm::quat constructor takes w
    // first, hence the reordering. Mirroring z negates the x and y parts and keeps z and w, so a
    // turn about Z survives and one about X or Y reverses.
    const glm::vec4 up = wave.channels[0].values[1];
    expect_same_rotation(glm::quat(up.w, up.x, up.y, up.z), glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    const glm::vec4 lean = wave.channels[1].values[0];
    expect_same_rotation(glm::quat(lean.w, lean.x, lean.y, lean.z), glm::angleAxis(glm::radians(-20.0f), glm::vec3(1, 0, 0)));
    // Channel values are held as vec4, so a translation key is cut to its first three parts before
    // comparing. Its z is negated like a node's translation.
    expect_near(glm::vec3(wave.channels[3].values[1]), {0.0f, 0.2f, -0.5f});
}

TEST(model_loader, splits_a_node_matrix_into_scene_space_translation_rotation_scale) {
    auto s = make_skinned_strip();
    const glm::quat turn = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), skinned_strip::hips_translation) * glm::mat4_cast(turn) *
                        glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    nlohmann::json& hips = s.builder.doc()["nodes"][2];
    // glTF allows a node either a matrix or separate translation, rotation and scale, so the
    // translation has to go before the matrix is added.
    hips.erase("translation");
    hips["matrix"] = nlohmann::json::array();
    // Both glTF and glm store matrices by column, so i / 4 is the column and i % 4 the row.
    // Element 14, for example, is column 3, row 2: the z translation.
    for (int i = 0; i < 16; ++i) hips["matrix"].push_back(m[i / 4][i % 4]);
    const auto bytes = s.builder.glb();
    load_result r = load_gltf_memory(bytes.data(), bytes.size(), "strip.glb");
    ASSERT_TRUE(r.asset) << r.error;
    const model_node& n = r.asset->nodes[2];
    expect_near(n.translation, {0.0f, 0.0f, -0.5f});
    expect_same_rotation(n.rotation, glm::angleAxis(glm::radians(-40.0f), glm::vec3(0, 1, 0)));
    // Mirroring changes the sign of z positions and of the yaw, but a scale has no direction along
    // its axis and stays 2.
    expect_near(n.scale, glm::vec3(2.0f));
}

// The strip faces +Z in glTF, so in scene space its front faces a viewer at lower z: with the
// scene's clockwise-front winding, cross(b - a, c - a) points to -Z.
TEST(model_loader, keeps_front_faces_front_by_reversing_the_winding) {
    auto a = load_strip();
    ASSERT_TRUE(a);
    const mesh_data& g = *a->meshes[0].primitives[0].geometry;
    // The corners 0 3 1 run the opposite way round to 0 1 3. Mirroring one axis turns a triangle
    // inside out, so two of its corners must be swapped to keep the same side in front.
    EXPECT_EQ(std::vector<std::uint32_t>(g.indices.begin(), g.indices.begin() + 3), (std::vector<std::uint32_t>{0, 3, 1}));
    for (std::size_t t = 0; t < g.indices.size(); t += 3) {
        const glm::vec3 n = glm::cross(g.positions[g.indices[t + 1]] - g.positions[g.indices[t]],
                                       g.positions[g.indices[t + 2]] - g.positions[g.indices[t]]);
        EXPECT_LT(n.z, 0.0f) << "triangle " << t / 3;
    }
}

TEST(model_loader, computes_smooth_unit_normals_when_the_file_has_none) {
    auto a = load_strip({.normals = false});
    ASSERT_TRUE(a);
    const mesh_data& g = *a->meshes[0].primitives[0].geometry;
    ASSERT_EQ(g.normals.size(), g.positions.size());
    // The strip leans back 0.1 in z per unit of height: its face normal is (0, -0.1, 1) in glTF.
    const glm::vec3 expected = glm::normalize(glm::vec3(0.0f, -0.1f, -1.0f));
    // The strip is flat, so averaging the faces around a vertex gives the face normal everywhere,
    // at the edges too. The looser tolerance leaves room for rounding in the sums and the
    // normalization.
    for (const glm::vec3& n : g.normals) expect_near(n, expected, 1e-4f);
}

TEST(model_loader, turns_strips_and_fans_into_lists_with_the_same_facing) {
    // In glTF, mode 5 is a triangle strip and mode 6 a triangle fan.
    for (int mode : {5, 6}) {
        auto s = make_skinned_strip();
        // A quad of the strip's first two rows: strip order 0 1 2 3, fan order 0 1 3 2.
        const std::vector<std::uint16_t> order = mode == 5 ? std::vector<std::uint16_t>{0, 1, 2, 3}
                                                           : std::vector<std::uint16_t>{0, 1, 3, 2};
        auto& prim = s.builder.doc()["meshes"][0]["primitives"][0];
        // Only the index accessor is replaced; the vertices and their attributes stay those of the
        // whole strip.
        prim["indices"] = s.builder.add_u16(order);
        prim["mode"] = mode;
        const auto bytes = s.builder.glb();
        load_result r = load_gltf_memory(bytes.data(), bytes.size(), "strip.glb");
        ASSERT_TRUE(r.asset) << r.error;
        const mesh_data& g = *r.asset->meshes[0].primitives[0].geometry;
        // Four indices describe two triangles in either mode, so the list has six. The strip gives
        // 0 1 2 and 1 3 2, where every second triangle has to be turned to face the same way; the
        // fan gives 0 1 3 and 0 3 2.
        ASSERT_EQ(g.indices.size(), 6u) << "mode " << mode;
        for (std::size_t t = 0; t < 6; t += 3) {
            const glm::vec3 n = glm::cross(g.positions[g.indices[t + 1]] - g.positions[g.indices[t]],
                                           g.positions[g.indices[t + 2]] - g.positions[g.indices[t]]);
            EXPECT_LT(n.z, 0.0f) << "mode " << mode << " triangle " << t / 3;
        }
    }
}

TEST(model_loader, reads_gltf_text_with_embedded_or_neighbouring_buffers) {
    const auto s = make_skinned_strip();
    const std::string text = s.builder.gltf_embedded();
    load_result embedded = load_gltf_memory(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "strip.gltf");
    ASSERT_TRUE(embedded.asset) << embedded.error;
    EXPECT_EQ(embedded.asset->meshes[0].primitives[0].geometry->positions.size(), 8u);

    testing::temp_folder dir;
    // A space cannot stand unescaped in a URI, so this name also covers the step from the buffer's
    // uri to a file name on disk.
    s.builder.write_gltf(dir.path() / "strip.gltf", "strip data.bin");
    load_result from_disk = load_gltf_file(dir.path() / "strip.gltf");
    ASSERT_TRUE(from_disk.asset) << from_disk.error;
    EXPECT_EQ(from_disk.asset->file, "strip.gltf");
    EXPECT_EQ(from_disk.asset->clips.size(), 2u);

    s.builder.write_glb(dir.path() / "strip.glb");
    load_result glb = load_gltf_file(dir.path() / "strip.glb");
    ASSERT_TRUE(glb.asset) << glb.error;
}

TEST(model_loader, reports_buffers_it_cannot_read) {
    const auto s = make_skinned_strip();
    testing::temp_folder dir;
    s.builder.write_gltf(dir.path() / "strip.gltf", "strip.bin");
    // Leaves the .gltf in place without its buffer, so the JSON parses and the failure comes from
    // the missing data.
    std::filesystem::remove(dir.path() / "strip.bin");
    load_result missing = load_gltf_file(dir.path() / "strip.gltf");
    EXPECT_FALSE(missing.asset);
    // rfind with position 0 matches only at the start, so this checks a prefix. Errors begin with
    // the bare file name, not the whole path.
    EXPECT_EQ(missing.error.rfind("strip.gltf: ", 0), 0u) << missing.error;
    EXPECT_NE(missing.error.find("cannot read 'strip.bin'"), std::string::npos) << missing.error;

    // Outside the model's folder is refused even when the file exists.
    s.builder.write_gltf(dir.path() / "strip.gltf", "../strip.bin");
    load_result outside = load_gltf_file(dir.path() / "strip.gltf");
    EXPECT_FALSE(outside.asset);
    EXPECT_NE(outside.error.find("outside the model's folder"), std::string::npos) << outside.error;
    // This buffer was written beside the temporary folder, not in it, so it has to be removed by
    // hand. The checks above use EXPECT so that a failure still reaches this line.
    std::filesystem::remove(dir.path().parent_path() / "strip.bin");

    // A model from memory has no folder to read from.
    nlohmann::json doc = s.builder.doc();
    doc["buffers"][0]["uri"] = "strip.bin";
    const std::string text = doc.dump();
    load_result memory = load_gltf_memory(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "strip.gltf");
    EXPECT_FALSE(memory.asset);
    EXPECT_NE(memory.error.find("strip.gltf: a buffer cannot be loaded: it refers to external file 'strip.bin'"),
              std::string::npos)
        << memory.error;

    load_result absent = load_gltf_file(dir.path() / "nothing.glb");
    EXPECT_EQ(absent.error.rfind("nothing.glb: cannot be read", 0), 0u) << absent.error;
}

// Every prefix of a valid file is a clean error: no crash, no half-filled asset.
TEST(model_loader, every_truncation_of_a_glb_is_an_error) {
    const auto bytes = make_skinned_strip().builder.glb();
    // The loop stops one byte short of the full size, because the complete file is valid. A GLB
    // header states the total length, so even a cut of one byte can be noticed.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        load_result r = load_gltf_memory(bytes.data(), n, "strip.glb");
        // ASSERT stops at the first bad length; otherwise one fault could be reported for
        // thousands of lengths.
        ASSERT_FALSE(r.asset) << n;
        ASSERT_EQ(r.error.rfind("strip.glb: ", 0), 0u) << n << ": " << r.error;
    }
}

TEST(model_description, lists_hierarchy_skins_meshes_materials_and_clips) {
    auto a = load_strip();
    ASSERT_TRUE(a);
    const std::string text = describe_model(*a);
    // The parts hold whole lines with their indentation, so the depth of each node is checked as
    // well: body lines up with hips because both are children of the armature. The eight vertices
    // form four rows of two, with three quads between them, hence six triangles.
    const char* expected[] = {
        "strip.glb\n",
        "nodes: 6\n  mannequin\n    armature\n      hips\n        spine\n          head\n"
        "      body  [mesh 'body', skin 'armature']\n",
        "skins: 1\n  armature: 3 joints\n",
        "meshes: 1\n  body: 1 primitive, 8 vertices, 6 triangles, 2 blend shapes: blink, smile\n",
        "materials: 1\n  skin: standard, base colour 0.9 0.7 0.6 1, texture 'skin_tex' 2x2\n",
        "clips: 2\n  stand: 1.00 s, 2 channels\n  wave: 2.00 s, 4 channels\n",
    };
    for (const char* part : expected) EXPECT_NE(text.find(part), std::string::npos) << "missing:\n" << part << "\nin:\n" << text;
}

TEST(model_description, check_model_command_prints_the_description_or_the_error) {
    testing::temp_folder dir;
    make_skinned_strip().builder.write_glb(dir.path() / "strip.glb");
    std::ostringstream out, err;
    // The command returns a process exit code, 0 for success and 1 for failure, and uses one
    // stream for each outcome; the other must stay empty so that scripts can tell them apart.
    EXPECT_EQ(check_model_command(dir.path() / "strip.glb", out, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find("2 blend shapes: blink, smile"), std::string::npos);

    std::ostringstream out2, err2;
    EXPECT_EQ(check_model_command(dir.path() / "missing.glb", out2, err2), 1);
    EXPECT_EQ(out2.str(), "");
    EXPECT_EQ(err2.str().rfind("missing.glb: ", 0), 0u) << err2.str();
}

}  // namespace
}  // namespace lumetta
