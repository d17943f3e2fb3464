/*
 * Grows a glTF model in memory as two halves, a JSON document and one binary buffer, and turns
 * them into .glb bytes, embedded .gltf text or files on disk. Data enters through add_view, which
 * appends bytes and describes them; the accessor helpers build on it, and add hands back the array
 * index by which later JSON refers to an entry. Output works on copies, so a test may go on
 * editing and write again. The second half uses the builder to assemble the skinned strip, where
 * many links are literal indices, so the order of the add calls matters.
 */
#include "support/gltf_fixture.h"

#include <fstream>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb/stb_image_write.h>

namespace lumetta::testing {

namespace {

constexpr int k_float = 5126, k_u16 = 5123, k_u8 = 5121;

// Any code not named here falls through to 4, which is right for k_float and raises no error for
// an unknown code.
int component_size(int type) { return type == k_u8 || type == 5120 ? 1 : type == k_u16 || type == 5122 ? 2 : 4; }
// Components per element. Multiplied by component_size this gives the packed element size, so a
// VEC3 of floats is 3 * 4 = 12 bytes. Other names, MAT3 among them, throw.
int type_size(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    if (type == "MAT4") return 16;
    throw std::invalid_argument("gltf_builder: unknown accessor type " + type);
}

// Grows v to the next multiple of four: 5 bytes become 8, while 8 or 0 stay as they are.
void pad(std::vector<std::uint8_t>& v, std::uint8_t with) {
    while (v.size() % 4) v.push_back(with);
}

// Each group of three bytes becomes 24 bits, read out as four 6-bit table indices. A last group
// that is short is filled with zero bits and marked with '=': the single byte 0x4D gives indices
// 19 and 16, so "TQ==". Empty input gives an empty string.
std::string base64(const std::vector<std::uint8_t>& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::uint32_t n = std::uint32_t{in[i]} << 16 | (i + 1 < in.size() ? std::uint32_t{in[i + 1]} << 8 : 0) |
                                (i + 2 < in.size() ? in[i + 2] : 0);
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < in.size() ? table[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? table[n & 63] : '=';
    }
    return out;
}

void write_file(const std::filesystem::path& file, const void* bytes, std::size_t size) {
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    // One check after the write also covers a failed open, since a stream that did not open stays
    // in the failed state. Missing folders are not created, so they end here too.
    if (!out) throw std::runtime_error("gltf_builder: cannot write " + file.string());
}

// Four opaque RGBA pixels, red and green in the first row, blue and white in the second. The
// stride passed below is 8 because a row is 2 pixels of 4 bytes.
std::vector<std::uint8_t> png_2x2() {
    const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
            // Appends instead of assigning, so the result is the same however many pieces the
            // encoder delivers.
            v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, 2, 2, 4, pixels, 8);
    return out;
}

// The axis must have unit length, because angleAxis does not normalize it.
glm::quat gltf_quat(float angle_deg, glm::vec3 axis) { return glm::angleAxis(glm::radians(angle_deg), axis); }
// glTF stores quaternions as x, y, z, w, whereas the glm::quat constructor used further down takes
// w first.
nlohmann::json quat_json(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
nlohmann::json vec_json(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// Rotates first, then translates, the order glTF gives a node's own transform; there is no scale.
glm::mat4 trs(const glm::vec3& t, const glm::quat& r) { return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r); }

}  // namespace

// ---- builder ----

gltf_builder::gltf_builder() {
    m_doc["asset"] = {{"version", "2.0"}, {"generator", "lumetta tests"}};
    // The length starts at 0 and is rewritten by add_view after each append.
    m_doc["buffers"] = nlohmann::json::array({{{"byteLength", 0}}});
}

// Padding goes on both sides of the data but is not counted in the view. A first view of 5 bytes
// gets byteOffset 0 and byteLength 5, the buffer grows to 8, and the next view starts at 8.
int gltf_builder::add_view(const void* bytes, std::size_t size) {
    // Needed when a test has changed the size of the buffer through bin(), which may leave it
    // unaligned.
    pad(m_bin, 0);
    const std::size_t offset = m_bin.size();
    m_bin.insert(m_bin.end(), static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    pad(m_bin, 0);
    m_doc["buffers"][0]["byteLength"] = m_bin.size();
    return add("bufferViews", {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
}

// The caller must supply count whole elements at bytes, as the size is computed from the two type
// arguments. Two float VEC3 elements copy 2 * 12 = 24 bytes. No byteStride is written, which in
// glTF means tightly packed, the layout offset_of relies on.
int gltf_builder::add_accessor(const void* bytes, std::size_t count, int component_type, const char* type,
                               bool normalized) {
    const std::size_t size = count * static_cast<std::size_t>(component_size(component_type) * type_size(type));
    const int view = add_view(bytes, size);
    nlohmann::json a = {{"bufferView", view}, {"componentType", component_type}, {"count", count}, {"type", type}};
    if (normalized) a["normalized"] = true;
    return add("accessors", a);
}

// The division drops values that do not fill an element: 7 floats as VEC3 give count 2, and the
// seventh is not stored.
int gltf_builder::add_floats(const std::vector<float>& v, const char* type) {
    return add_accessor(v.data(), v.size() / static_cast<std::size_t>(type_size(type)), k_float, type);
}
// This and the next three copy glm objects as raw memory, which works because they are plain runs
// of floats without padding.
int gltf_builder::add_vec2(const std::vector<glm::vec2>& v) { return add_accessor(v.data(), v.size(), k_float, "VEC2"); }
int gltf_builder::add_vec3(const std::vector<glm::vec3>& v) { return add_accessor(v.data(), v.size(), k_float, "VEC3"); }
int gltf_builder::add_vec4(const std::vector<glm::vec4>& v) { return add_accessor(v.data(), v.size(), k_float, "VEC4"); }
// No transpose is needed, since glm and glTF both keep matrices column by column.
int gltf_builder::add_mat4(const std::vector<glm::mat4>& v) { return add_accessor(v.data(), v.size(), k_float, "MAT4"); }
int gltf_builder::add_u16(const std::vector<std::uint16_t>& v, const char* type) {
    return add_accessor(v.data(), v.size() / static_cast<std::size_t>(type_size(type)), k_u16, type);
}
int gltf_builder::add_u8(const std::vector<std::uint8_t>& v, const char* type) {
    return add_accessor(v.data(), v.size() / static_cast<std::size_t>(type_size(type)), k_u8, type);
}

// Indexing m_doc with a key it lacks inserts a null, so the first entry of a section creates its
// array. The index returned is the array's size before the insertion.
int gltf_builder::add(const char* array, nlohmann::json object) {
    auto& list = m_doc[array];
    if (list.is_null()) list = nlohmann::json::array();
    list.push_back(std::move(object));
    return static_cast<int>(list.size()) - 1;
}

// For a float VEC3, element 2, component 1 lies 2 * 12 + 4 = 28 bytes past the start of the view.
// An unknown accessor throws, and so does one without a bufferView, such as the sparse
// smile_positions. The caller must keep element and component within the accessor.
std::size_t gltf_builder::offset_of(int accessor, std::size_t element, int component) const {
    const auto& a = m_doc.at("accessors").at(static_cast<std::size_t>(accessor));
    const auto& v = m_doc.at("bufferViews").at(a.at("bufferView").get<std::size_t>());
    const std::size_t comp = static_cast<std::size_t>(component_size(a.at("componentType").get<int>()));
    const std::size_t elem = comp * static_cast<std::size_t>(type_size(a.at("type").get<std::string>()));
    // The builder writes no byteOffset on accessors, so 0 is the usual case; one added through
    // doc() is honoured.
    return v.at("byteOffset").get<std::size_t>() + a.value("byteOffset", std::size_t{0}) + element * elem +
           static_cast<std::size_t>(component) * comp;
}

// Lays out a 12-byte header, then the JSON chunk, then the binary chunk, each chunk led by its
// length and type.
std::vector<std::uint8_t> gltf_builder::glb() const {
    const std::string text = m_doc.dump();
    std::vector<std::uint8_t> json(text.begin(), text.end());
    // JSON is filled with spaces because trailing whitespace keeps it valid text, which zero bytes
    // would not.
    pad(json, ' ');
    // A copy is padded because this method is const and bin() lets a test leave the buffer at an
    // odd size.
    std::vector<std::uint8_t> bin = m_bin;
    pad(bin, 0);
    std::vector<std::uint8_t> out;
    // Writes the lowest byte first whatever the host's byte order: 0x01020304 comes out as 04 03
    // 02 01.
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // Must match what is appended below. With 100 bytes of JSON and 24 of binary it is 12 + 8 +
    // 100 + 8 + 24 = 152; an empty buffer drops its chunk header as well.
    const std::size_t total = 12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size());
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    u32(2);
    u32(static_cast<std::uint32_t>(total));
    u32(static_cast<std::uint32_t>(json.size()));
    u32(0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    if (!bin.empty()) {
        u32(static_cast<std::uint32_t>(bin.size()));
        u32(0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

std::string gltf_builder::gltf_embedded() const {
    // The uri goes into a copy, because in a .glb buffer 0 must have none to refer to the binary
    // chunk.
    nlohmann::json doc = m_doc;
    doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64(m_bin);
    return doc.dump();
}

void gltf_builder::write_glb(const std::filesystem::path& file) const {
    const auto bytes = glb();
    write_file(file, bytes.data(), bytes.size());
}

void gltf_builder::write_gltf(const std::filesystem::path& file, const std::string& bin_name) const {
    nlohmann::json doc = m_doc;
    doc["buffers"][0]["uri"] = bin_name;
    const std::string text = doc.dump(1);
    write_file(file, text.data(), text.size());
    // A relative uri is resolved against the .gltf's own folder, so the buffer has to land there.
    write_file(file.parent_path() / bin_name, m_bin.data(), m_bin.size());
}

// ---- the skinned strip ----

glm::vec3 skinned_strip::gltf_position(int vertex) {
    // Vertex 5 is row 2, column 1, and so lies at (0.5, 2, 0.2).
    const int row = vertex / 2, col = vertex % 2;
    return {static_cast<float>(col) - 0.5f, static_cast<float>(row), 0.1f * static_cast<float>(row)};
}

// Adds vertex data, morph targets, material, mesh, nodes, skin and clips in that order, keeping
// accessor indices in s for tests to poke. Changing the order of nodes, materials or samplers
// means changing the literal numbers that point at them.
skinned_strip make_skinned_strip(const strip_options& options) {
    skinned_strip s;
    gltf_builder& b = s.builder;

    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint8_t> joints;
    std::vector<glm::vec4> weights;
    for (int v = 0; v < skinned_strip::vertex_count; ++v) {
        const int row = v / 2;
        positions.push_back(skinned_strip::gltf_position(v));
        normals.emplace_back(0.0f, 0.0f, 1.0f);
        uvs.emplace_back(static_cast<float>(v % 2), static_cast<float>(row) / 3.0f);
        // These are positions in the skin's joint list, not node indices. Unused slots name joint
        // 0 with weight 0, and the weights of each row add up to 1.
        static const std::uint8_t rows_joints[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}};
        static const glm::vec4 rows_weights[4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}};
        joints.insert(joints.end(), rows_joints[row], rows_joints[row] + 4);
        weights.push_back(rows_weights[row]);
    }
    std::vector<std::uint16_t> indices;
    for (std::uint16_t r = 0; r < 3; ++r) {
        // Lowest vertex of the quad between rows r and r + 1. For r = 1 it is 2, giving triangles
        // 2, 3, 5 and 2, 5, 4.
        const std::uint16_t a = 2 * r;
        indices.insert(indices.end(), {a, std::uint16_t(a + 1), std::uint16_t(a + 3), a, std::uint16_t(a + 3), std::uint16_t(a + 2)});
    }
    s.positions = b.add_vec3(positions);
    // Without normals the index stays -1 and the attribute is left out of the mesh below.
    if (options.normals) s.normals = b.add_vec3(normals);
    s.uvs = b.add_vec2(uvs);
    s.joints = b.add_u8(joints, "VEC4");
    s.weights = b.add_vec4(weights);
    s.indices = b.add_u16(indices);

    // Morph targets hold offsets from the base positions, so zero means the vertex stays put.
    std::vector<glm::vec3> blink(skinned_strip::vertex_count, glm::vec3(0.0f));
    blink[6] = blink[7] = {0.1f, 0.0f, 0.0f};
    s.blink_positions = b.add_vec3(blink);
    // "smile" is sparse over zeros: only vertices 4 and 5 move.
    const std::uint16_t smile_indices[] = {4, 5};
    const glm::vec3 smile_values[] = {{0.0f, 0.0f, 0.2f}, {0.0f, 0.0f, 0.2f}};
    // Sparse indices and values refer to buffer views directly, so these two get no accessor of
    // their own.
    const int smile_index_view = b.add_view(smile_indices, sizeof smile_indices);
    const int smile_value_view = b.add_view(smile_values, sizeof smile_values);
    // Having no bufferView is what makes the base all zeros; count is still the full 8 vertices,
    // of which 2 are replaced.
    s.smile_positions = b.add("accessors", {{"componentType", k_float},
                                            {"count", skinned_strip::vertex_count},
                                            {"type", "VEC3"},
                                            {"sparse",
                                             {{"count", 2},
                                              {"indices", {{"bufferView", smile_index_view}, {"componentType", k_u16}}},
                                              {"values", {{"bufferView", smile_value_view}}}}}});

    nlohmann::json attributes = {{"POSITION", s.positions}, {"TEXCOORD_0", s.uvs}, {"JOINTS_0", s.joints}, {"WEIGHTS_0", s.weights}};
    if (options.normals) attributes["NORMAL"] = s.normals;
    nlohmann::json material = {{"name", "skin"},
                               {"pbrMetallicRoughness", {{"baseColorFactor", {0.9, 0.7, 0.6, 1.0}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.5}}},
                               {"extras", {{"_Glossiness", 0.5}}}};
    if (options.texture) {
        const auto png = png_2x2();
        const int view = b.add_view(png.data(), png.size());
        b.add("images", {{"name", "skin_tex"}, {"bufferView", view}, {"mimeType", "image/png"}});
        // The image just added is the only one, hence source 0, and the texture is likewise index
        // 0 in the material.
        b.add("textures", {{"source", 0}});
        material["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    }
    // Has to follow the texture block, which still changes the local material.
    b.add("materials", material);
    // Targets, default weights and targetNames are matched by position, so blink is 0 and smile is
    // 1 in all three.
    b.add("meshes", {{"name", "body"},
                     {"primitives", {{{"attributes", attributes},
                                      {"indices", s.indices},
                                      {"material", 0},
                                      {"targets", {{{"POSITION", s.blink_positions}}, {{"POSITION", s.smile_positions}}}}}}},
                     {"weights", {0.0, 0.25}},
                     {"extras", {{"targetNames", {"blink", "smile"}}}}});

    const glm::quat root_rotation = gltf_quat(skinned_strip::root_yaw_deg, {0, 1, 0});
    // Children are given by index before they exist, so the nodes below must be added in exactly
    // this order.
    b.add("nodes", {{"name", "mannequin"}, {"children", {1}}, {"translation", vec_json(skinned_strip::root_translation)},
                    {"rotation", quat_json(root_rotation)}});
    b.add("nodes", {{"name", "armature"}, {"children", {2, 5}}});
    b.add("nodes", {{"name", "hips"}, {"children", {3}}, {"translation", vec_json(skinned_strip::hips_translation)}});
    b.add("nodes", {{"name", "spine"}, {"children", {4}}, {"translation", {0, 1, 0}}});
    b.add("nodes", {{"name", "head"}, {"translation", {0, 1, 0}}});
    b.add("nodes", {{"name", "body"}, {"mesh", 0}, {"skin", 0}});
    b.doc()["scenes"] = {{{"nodes", {0}}}};
    b.doc()["scene"] = 0;

    // Inverse binds put the mesh where its node is: inverse(joint world) * body world.
    const glm::mat4 root = trs(skinned_strip::root_translation, root_rotation);
    // The armature between root and hips has no transform of its own, so it can be left out of the
    // product. The quaternion is the identity, w first.
    const glm::mat4 hips = root * trs(skinned_strip::hips_translation, glm::quat(1, 0, 0, 0));
    const glm::mat4 spine = hips * trs({0, 1, 0}, glm::quat(1, 0, 0, 0));
    const glm::mat4 head = spine * trs({0, 1, 0}, glm::quat(1, 0, 0, 0));
    // The root cancels out, leaving plain translations: (0, 0, -0.5) for hips, (0, -1, -0.5) for
    // spine and (0, -2, -0.5) for head. The order must match the skin's joints.
    s.inverse_binds = b.add_mat4({glm::inverse(hips) * root, glm::inverse(spine) * root, glm::inverse(head) * root});
    b.add("skins", {{"name", "armature"}, {"joints", {2, 3, 4}}, {"inverseBindMatrices", s.inverse_binds}, {"skeleton", 2}});

    s.stand_times = b.add_floats({0.0f, 1.0f});
    s.stand_translations = b.add_vec3({skinned_strip::hips_translation, {0.0f, 0.1f, 0.5f}});
    const int stand_rotations = b.add_vec4({{0, 0, 0, 1}, {0, 0, 0, 1}});
    // Channels pick a sampler by its place in this clip's own list and a node by its global index.
    // Samplers without an interpolation entry are linear in glTF.
    b.add("animations", {{"name", "stand"},
                         {"samplers", {{{"input", s.stand_times}, {"output", s.stand_translations}},
                                       {{"input", s.stand_times}, {"output", stand_rotations}}}},
                         {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}},
                                       {{"sampler", 1}, {"target", {{"node", 3}, {"path", "rotation"}}}}}}});

    s.wave_times = b.add_floats({0.0f, 1.0f, 2.0f});
    const glm::quat head_up = gltf_quat(90.0f, {0, 0, 1});
    s.wave_head_rotations = b.add_vec4({{0, 0, 0, 1}, {head_up.x, head_up.y, head_up.z, head_up.w}, {0, 0, 0, 1}});
    const glm::quat lean = gltf_quat(20.0f, {1, 0, 0});
    // Two equal keys at the ends keep the spine leaning for the full 2 seconds.
    const int hold_times = b.add_floats({0.0f, 2.0f});
    const int spine_rotations = b.add_vec4({{lean.x, lean.y, lean.z, lean.w}, {lean.x, lean.y, lean.z, lean.w}});
    // Both targets' weights are stored together for each key: three times and two targets make six
    // scalars, read as (0, 0), (1, 0.5), (0, 0).
    s.wave_weights = b.add_floats({0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f});
    // The last key is at 1 s while the clip runs to 2 s, so the second value holds through the
    // rest.
    const int step_times = b.add_floats({0.0f, 1.0f});
    const int step_translations = b.add_vec3({skinned_strip::hips_translation, {0.0f, 0.2f, 0.5f}});
    b.add("animations", {{"name", "wave"},
                         {"samplers", {{{"input", s.wave_times}, {"output", s.wave_head_rotations}},
                                       {{"input", hold_times}, {"output", spine_rotations}},
                                       {{"input", s.wave_times}, {"output", s.wave_weights}},
                                       {{"input", step_times}, {"output", step_translations}, {"interpolation", "STEP"}}}},
                         {"channels", {{{"sampler", 0}, {"target", {{"node", 4}, {"path", "rotation"}}}},
                                       {{"sampler", 1}, {"target", {{"node", 3}, {"path", "rotation"}}}},
                                       {{"sampler", 2}, {"target", {{"node", 5}, {"path", "weights"}}}},
                                       {{"sampler", 3}, {"target", {{"node", 2}, {"path", "translation"}}}}}}});
    return s;
}

}  // namespace lumetta::testing
