// The glTF loader on broken files: each case breaks one thing in the skinned strip and expects an
// error that names the file and the fault.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "platform/model/gltf_loader.h"
#include "support/gltf_fixture.h"

namespace lumetta {
namespace {

using testing::skinned_strip;
using json = nlohmann::json;

// A table of faults drives one parameterized test of load_gltf_memory. For an entry, the test
// builds a fresh valid strip, lets the entry edit its JSON document or buffer data, packs it into
// .glb bytes, lets the entry edit those bytes too if it wants, and loads the result from memory.
// The load must yield no asset and an error that starts with the file name and contains the
// entry's text. The small helpers reach into the JSON by position, so the entries depend on the
// strip's numbering: nodes 0 to 5 are mannequin, armature, hips, spine, head and body.
struct corruption {
    // Also becomes the test's name, with anything but letters and digits turned into '_'. Names
    // must therefore stay unique after that change: "two parents" and "two-parents" would clash.
    const char* name;
    // Runs before packing, on the document and buffer. The test calls it unconditionally, and an
    // empty std::function would throw, so entries that only damage the packed bytes pass a lambda
    // that does nothing.
    std::function<void(skinned_strip&)> apply;
    // Matched as a substring, so an entry can leave out details it does not want to pin down.
    // Several start at "(mesh 'body' ..." and so do not fix the accessor's number.
    const char* fault;  // must appear in the error after "strip.glb: "
    // Runs on the packed .glb, for faults in its header and chunk lengths. The null default lets
    // the other entries stop after the fault text.
    std::function<void(std::vector<std::uint8_t>&)> on_bytes = nullptr;
};

// These go into the binary buffer through poke. JSON has no way to write infinity or NaN, so the
// entries that edit JSON numbers use 1e39 instead: finite as a double, but beyond the largest
// float, about 3.4e38.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Returns a reference into the strip's document, so assigning to the result edits the file to be
// packed. The non-const operator[] of the JSON library creates what it does not find: a wrong key
// adds a null member and an index past the end grows the array, so a slip here changes the strip
// silently instead of failing.
json& node(skinned_strip& s, int i) { return s.builder.doc()["nodes"][static_cast<std::size_t>(i)]; }
// The byte ranges in the expected errors follow from the accessor's fields. A position takes 12
// bytes and the strip has 8, filling its 96-byte view; a count of 9 reads up to 9 * 12 = 108, and
// a byteOffset of 4 with the count left at 8 reads 4 to 4 + 96 = 100.
json& accessor(skinned_strip& s, int i) { return s.builder.doc()["accessors"][static_cast<std::size_t>(i)]; }
json& primitive(skinned_strip& s) { return s.builder.doc()["meshes"][0]["primitives"][0]; }
// Animation 0 is "stand" and animation 1 is "wave". For a channel that animates weights, the
// output holds one value per morph target per key: "wave" has 3 keys and the mesh 2 targets, so 6
// are expected and the entry that sets 5 must fail.
json& channel(skinned_strip& s, int anim, int ch) {
    return s.builder.doc()["animations"][static_cast<std::size_t>(anim)]["channels"][static_cast<std::size_t>(ch)];
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<corruption>& corruptions() {
    // An entry should break one thing only. If its edit caused a second fault as well, the
    // reported error would depend on the order in which the loader makes its checks, and the entry
    // could fail after a harmless reordering.
    static const std::vector<corruption> table = {
        // ---- accessors, buffer views, buffers ----
        {"accessor view missing", [](skinned_strip& s) { accessor(s, s.positions)["bufferView"] = 99; },
         "accessor 0 (mesh 'body' POSITION) refers to buffer view 99, which does not exist"},
        {"accessor past its view", [](skinned_strip& s) { accessor(s, s.positions)["count"] = 9; },
         "accessor 0 (mesh 'body' POSITION) reads bytes 0..108 past the end of buffer view 0 (96 bytes)"},
        {"accessor offset past its view", [](skinned_strip& s) { accessor(s, s.positions)["byteOffset"] = 4; },
         "accessor 0 (mesh 'body' POSITION) reads bytes 4..100 past the end of buffer view 0 (96 bytes)"},
        {"view past its buffer", [](skinned_strip& s) { s.builder.doc()["bufferViews"][0]["byteLength"] = 100000; },
         "buffer view 0 reads bytes 0..100000 past the end of buffer 0"},
        {"view of a missing buffer", [](skinned_strip& s) { s.builder.doc()["bufferViews"][0]["buffer"] = 3; },
         "buffer view 0 refers to buffer 3, which does not exist (1 buffers)"},
        {"buffer longer than the BIN chunk", [](skinned_strip& s) { s.builder.doc()["buffers"][0]["byteLength"] = 1 << 20; },
         "byteLength"},
        {"position component type", [](skinned_strip& s) { accessor(s, s.positions)["componentType"] = 5123; },
         "accessor 0 (mesh 'body' POSITION) has component type UNSIGNED_SHORT, expected FLOAT"},
        {"position type", [](skinned_strip& s) { accessor(s, s.positions)["type"] = "VEC2"; },
         "accessor 0 (mesh 'body' POSITION) has type VEC2, expected VEC3"},
        {"joints as floats", [](skinned_strip& s) { accessor(s, s.joints)["componentType"] = 5126; },
         "(mesh 'body' JOINTS_0) has component type FLOAT, expected UNSIGNED_BYTE or UNSIGNED_SHORT"},
        {"weights not normalized", [](skinned_strip& s) { accessor(s, s.weights)["componentType"] = 5121; },
         "(mesh 'body' WEIGHTS_0) has integer components that are not marked normalized"},
        {"attribute count", [](skinned_strip& s) { accessor(s, s.uvs)["count"] = 7; },
         "mesh 'body' TEXCOORD_0 has 7 elements but POSITION has 8"},
        {"morph target count", [](skinned_strip& s) { accessor(s, s.blink_positions)["count"] = 7; },
         "mesh 'body' target 0 ('blink') POSITION has 7 elements but POSITION has 8"},
        {"sparse indices past their view", [](skinned_strip& s) { accessor(s, s.smile_positions)["sparse"]["count"] = 3; },
         "(mesh 'body' target 1 ('smile') POSITION) sparse indices read bytes 0..6 past the end of buffer view"},
        {"no POSITION", [](skinned_strip& s) { primitive(s)["attributes"].erase("POSITION"); }, "mesh 'body' has no POSITION attribute"},
        {"joints without weights", [](skinned_strip& s) { primitive(s)["attributes"].erase("WEIGHTS_0"); },
         "mesh 'body' has JOINTS_0 without WEIGHTS_0"},

        // ---- indices and joints ----
        {"index past the vertices", [](skinned_strip& s) { s.builder.poke<std::uint16_t>(s.indices, 5, 0, 8); },
         "mesh 'body' index 5 is 8, not below the vertex count 8"},
        {"index count", [](skinned_strip& s) { accessor(s, s.indices)["count"] = 17; },
         "mesh 'body' has 17 indices, not a multiple of 3"},
        {"joint past the skin", [](skinned_strip& s) { s.builder.poke<std::uint8_t>(s.joints, 7, 0, 3); },
         "mesh 'body' JOINTS_0 element 7 uses joint 3, but skin 'armature' of node 'body' has 3 joints"},
        {"jointed mesh without skin", [](skinned_strip& s) { node(s, 5).erase("skin"); },
         "node 'body' uses mesh 'body', which has JOINTS_0, but the node has no skin"},
        {"lines", [](skinned_strip& s) { primitive(s)["mode"] = 1; }, "mesh 'body' has mode 1 (lines); only triangles"},

        // ---- nodes ----
        {"child out of range", [](skinned_strip& s) { node(s, 1)["children"] = {2, 5, 42}; },
         "node 'armature' lists child 42, which does not exist (6 nodes)"},
        {"two parents", [](skinned_strip& s) { node(s, 0)["children"] = {1, 2}; },
         "node 'hips' is a child of both node 'mannequin' and node 'armature'"},
        {"own child", [](skinned_strip& s) { node(s, 4)["children"] = {4}; }, "node 'head' lists itself as a child"},
        {"cycle",
         [](skinned_strip& s) {
             // Armature normally lists hips (2) and body (5). Hips is dropped here because the
             // next line gives it head as a parent; keeping both would also make it a child of two
             // nodes, which is a different fault with its own entry.
             node(s, 1)["children"] = {5};
             // Closes the ring hips -> spine -> head -> hips. Nothing outside leads into it any
             // more, so a walk down from the scene's root would never meet it.
             node(s, 4)["children"] = {2};
         },
         "is part of a cycle of node children"},
        {"deep hierarchy",
         [](skinned_strip& s) {
             // Hangs a chain of 300 nodes below head. Counting mannequin as level 1, head is level
             // 5 and the first link, node 6, is level 6, so node number and level agree along the
             // chain: node 257 is the first one past the limit of 256, and the chain runs on to
             // level 305.
             for (int i = 0; i < 300; ++i) {
                 const int added = s.builder.add("nodes", {{"name", "link"}});
                 // The first added node gets index 6 and goes under head (4); each later one goes
                 // under the node added before it. The parent is looked up after add, since
                 // growing the array can move its elements.
                 node(s, added == 6 ? 4 : added - 1)["children"] = {added};
             }
         },
         "node 'link' is nested 257 levels deep; the loader reads up to 256"},
        {"mesh out of range", [](skinned_strip& s) { node(s, 5)["mesh"] = 3; }, "node 'body' uses mesh 3, which does not exist (1 meshes)"},
        {"skin without mesh", [](skinned_strip& s) { node(s, 4)["skin"] = 0; }, "node 'head' has a skin but no mesh"},
        {"scene lists a child", [](skinned_strip& s) { s.builder.doc()["scenes"][0]["nodes"] = {0, 2}; },
         "scene 0 lists node 'hips', which is a child of node 'armature'"},
        {"non-finite translation", [](skinned_strip& s) { node(s, 2)["translation"] = {0.0, 1e39, 0.0}; },
         "node 'hips' translation is not finite"},
        {"non-finite rotation", [](skinned_strip& s) { node(s, 0)["rotation"] = {0.0, 1e39, 0.0, 1.0}; },
         "node 'mannequin' rotation is not finite"},
        {"zero rotation", [](skinned_strip& s) { node(s, 0)["rotation"] = {0, 0, 0, 0}; }, "node 'mannequin' rotation is a zero quaternion"},
        {"short rotation", [](skinned_strip& s) { node(s, 0)["rotation"] = {0, 0, 1}; },
         "node 'mannequin' rotation has 3 numbers, expected 4"},
        {"non-finite scale", [](skinned_strip& s) { node(s, 3)["scale"] = {1.0, -1e39, 1.0}; }, "node 'spine' scale is not finite"},
        {"matrix and TRS", [](skinned_strip& s) { node(s, 2)["matrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; },
         "nodes[2] has both a matrix and translation/rotation/scale"},
        {"non-finite node weights", [](skinned_strip& s) { node(s, 5)["weights"] = {0.0, 1e39}; }, "node 'body' morph weights are not finite"},
        {"node weight count", [](skinned_strip& s) { node(s, 5)["weights"] = {0.0}; },
         "node 'body' has 1 morph weights but its mesh has 2 morph targets"},
        {"non-finite mesh weights", [](skinned_strip& s) { s.builder.doc()["meshes"][0]["weights"] = {1e39, 0.0}; },
         "mesh 'body' default weight 0 is not finite"},

        // ---- non-finite data in the buffer ----
        {"non-finite position", [](skinned_strip& s) { s.builder.poke(s.positions, 3, 1, inf); },
         "accessor 0 (mesh 'body' POSITION) has a non-finite value in element 3"},
        {"non-finite vertex weight", [](skinned_strip& s) { s.builder.poke(s.weights, 2, 0, nan); },
         "(mesh 'body' WEIGHTS_0) has a non-finite value in element 2"},
        {"non-finite morph delta", [](skinned_strip& s) { s.builder.poke(s.blink_positions, 6, 0, nan); },
         "(mesh 'body' target 0 ('blink') POSITION) has a non-finite value in element 6"},
        {"non-finite inverse bind", [](skinned_strip& s) { s.builder.poke(s.inverse_binds, 1, 5, inf); },
         "(skin 'armature' inverseBindMatrices) has a non-finite value in element 1"},
        {"non-finite key time", [](skinned_strip& s) { s.builder.poke(s.stand_times, 1, 0, nan); },
         "(animation 'stand' channel 0 sampler 0 input) has a non-finite value in element 1"},
        {"non-finite animated weight", [](skinned_strip& s) { s.builder.poke(s.wave_weights, 3, 0, inf); },
         "(animation 'wave' channel 2 (node 'body' weights) output) has a non-finite value in element 3"},
        {"decreasing key times", [](skinned_strip& s) { s.builder.poke(s.wave_times, 2, 0, 0.5f); },
         "animation 'wave' channel 0 sampler 0 input key 2 at 0.5 s comes before key 1 at 1 s"},

        // ---- skins ----
        {"skin joint out of range", [](skinned_strip& s) { s.builder.doc()["skins"][0]["joints"] = {2, 3, 40}; },
         "skin 'armature' lists joint node 40, which does not exist (6 nodes)"},
        {"too few inverse binds", [](skinned_strip& s) { accessor(s, s.inverse_binds)["count"] = 2; },
         "skin 'armature' has 2 inverse bind matrices for 3 joints"},
        {"inverse binds not matrices", [](skinned_strip& s) { accessor(s, s.inverse_binds)["type"] = "VEC4"; },
         "(skin 'armature' inverseBindMatrices) has type VEC4, expected MAT4"},

        // ---- animations ----
        {"channel sampler out of range", [](skinned_strip& s) { channel(s, 0, 0)["sampler"] = 9; },
         "animation 'stand' channel 0 uses sampler 9, which does not exist (2 samplers)"},
        {"channel node out of range", [](skinned_strip& s) { channel(s, 0, 1)["target"]["node"] = 99; },
         "animation 'stand' channel 1 targets node 99, which does not exist (6 nodes)"},
        {"channel path", [](skinned_strip& s) { channel(s, 0, 0)["target"]["path"] = "colour"; },
         "animation 'stand' channel 0 has target path 'colour'"},
        {"sampler input out of range",
         [](skinned_strip& s) { s.builder.doc()["animations"][0]["samplers"][0]["input"] = 500; },
         "accessor 500 (animation 'stand' channel 0 sampler 0 input) does not exist"},
        {"output count", [](skinned_strip& s) { accessor(s, s.stand_translations)["count"] = 1; },
         "animation 'stand' channel 0 (node 'hips' translation) has 1 output values for 2 keys (expected 2)"},
        {"weight output count", [](skinned_strip& s) { accessor(s, s.wave_weights)["count"] = 5; },
         "animation 'wave' channel 2 (node 'body' weights) has 5 output values for 3 keys (expected 6)"},
        {"interpolation", [](skinned_strip& s) { s.builder.doc()["animations"][0]["samplers"][0]["interpolation"] = "SMOOTH"; },
         "animation 'stand' channel 0 sampler 0 has interpolation 'SMOOTH'"},
        {"weights on a node without targets", [](skinned_strip& s) { channel(s, 1, 2)["target"]["node"] = 4; },
         "animation 'wave' channel 2 (node 'head' weights) animates morph weights of a node without morph targets"},

        // ---- materials, images, morph names, extensions ----
        {"material out of range", [](skinned_strip& s) { primitive(s)["material"] = 4; },
         "mesh 'body' uses material 4, which does not exist (1 materials)"},
        {"texture out of range",
         [](skinned_strip& s) { s.builder.doc()["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 7; },
         "material 'skin' uses texture 7, which does not exist (1 textures)"},
        {"image is not an image", [](skinned_strip& s) { s.builder.doc()["images"][0]["bufferView"] = 0; },
         "image 0 'skin_tex' is not an image stb_image can read"},
        {"image view out of range", [](skinned_strip& s) { s.builder.doc()["images"][0]["bufferView"] = 70; }, "bufferView"},
        {"target name count", [](skinned_strip& s) { s.builder.doc()["meshes"][0]["extras"]["targetNames"] = {"blink"}; },
         "mesh 'body' extras.targetNames has 1 names for 2 morph targets"},
        {"target name type", [](skinned_strip& s) { s.builder.doc()["meshes"][0]["extras"]["targetNames"] = {"blink", 3}; },
         "mesh 'body' extras.targetNames[1] is not a string"},
        {"required extension", [](skinned_strip& s) { s.builder.doc()["extensionsRequired"] = {"KHR_draco_mesh_compression"}; },
         "requires extension KHR_draco_mesh_compression, which the loader does not support"},

        // ---- JSON types ----
        {"string for an index", [](skinned_strip& s) { node(s, 5)["mesh"] = "body"; },
         "nodes[5].mesh is a string, expected a non-negative integer"},
        {"negative count", [](skinned_strip& s) { accessor(s, 0)["count"] = -1; },
         "accessors[0].count is the integer -1, expected a non-negative integer"},
        {"fractional index", [](skinned_strip& s) { primitive(s)["attributes"]["POSITION"] = 1.5; },
         "meshes[0].primitives[0].attributes.POSITION is a fractional number, expected a non-negative integer"},
        {"object for an array", [](skinned_strip& s) { s.builder.doc()["nodes"] = json::object(); },
         "nodes is an object, expected an array of objects"},
        {"number in a string list", [](skinned_strip& s) { s.builder.doc()["extensionsUsed"] = {1}; },
         "extensionsUsed[0] is an integer, expected a string"},
        {"missing asset", [](skinned_strip& s) { s.builder.doc().erase("asset"); }, "asset is missing"},
        {"deep extras",
         [](skinned_strip& s) {
             json deep = json::array();
             // Each pass wraps the value in one more array, so 200 passes around the empty one
             // give 201 nested arrays, far above the limit of 64. json::array is spelled out
             // because plain braces around a single json value may copy it instead of wrapping it.
             for (int i = 0; i < 200; ++i) deep = json::array({deep});
             // glTF leaves the content of extras to the application, so the depth is the only
             // thing wrong with this file.
             s.builder.doc()["extras"] = deep;
         },
         "JSON nests deeper than 64 levels"},

        // ---- the .glb container ----
        {"glb version", [](skinned_strip&) {}, "is a version 1 .glb; only version 2 is read",
         [](std::vector<std::uint8_t>& b) { b[4] = 1; }},
        {"glb length", [](skinned_strip&) {}, ".glb header says", [](std::vector<std::uint8_t>& b) { b[9] += 100; }},
        {"glb BIN chunk length", [](skinned_strip&) {}, ".glb BIN chunk of",
         [](std::vector<std::uint8_t>& b) {
             // The JSON chunk's length is stored little-endian at bytes 12 to 15, ahead of its
             // 4-byte type, so its data starts at byte 20.
             const std::uint32_t json_length = b[12] | b[13] << 8 | b[14] << 16 | b[15] << 24;
             // The BIN chunk's own length field follows the JSON data. With a JSON length of 1000
             // it would sit at bytes 1020 to 1023, and the byte changed here, 1021, is the second
             // lowest.
             b[20 + json_length + 1] += 1;  // 256 more bytes than there are
         }},
        {"glb JSON chunk length", [](skinned_strip&) {}, ".glb JSON chunk of", [](std::vector<std::uint8_t>& b) { b[15] = 0x40; }},
        {"glb broken JSON", [](skinned_strip&) {}, "is not valid JSON", [](std::vector<std::uint8_t>& b) { b[20] = '['; }},
    };
    return table;
}

class model_errors : public ::testing::TestWithParam<corruption> {};

TEST_P(model_errors, name_the_file_and_the_fault) {
    const corruption& c = GetParam();
    // Built anew for each entry, so one entry's damage cannot reach the next.
    auto strip = testing::make_skinned_strip();
    c.apply(strip);
    auto bytes = strip.builder.glb();
    // This has to come after glb(), because the header and chunk lengths exist only in the packed
    // bytes.
    if (c.on_bytes) c.on_bytes(bytes);
    const load_result r = load_gltf_memory(bytes.data(), bytes.size(), "strip.glb");
    // A failed load must not hand back a partly read model.
    EXPECT_FALSE(r.asset);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // "starts with" check.
    EXPECT_EQ(r.error.rfind("strip.glb: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.fault), std::string::npos) << "expected: " << c.fault << "\ngot:      " << r.error;
}

// The entries become separate tests, so one failure does not hide the others, and a single fault
// can be run by its name, such as loader/model_errors.name_the_file_and_the_fault/two_parents.
INSTANTIATE_TEST_SUITE_P(loader, model_errors, ::testing::ValuesIn(corruptions()),
                         [](const ::testing::TestParamInfo<corruption>& info) {
                             // Without this function the tests would be numbered by their place in
                             // the table. GoogleTest accepts only letters, digits and underscores
                             // in the names it returns, and the entries contain spaces.
                             std::string name = info.param.name;
                             // "glb BIN chunk length" becomes "glb_BIN_chunk_length". The cast is
                             // needed because isalnum is undefined for negative values, which a
                             // plain char can hold.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace lumetta
