// Small glTF files built in code for tests. gltf_builder writes any model piece by piece; the JSON
// document stays open so a test can break one property, and poke() changes bytes of the binary
// buffer. skinned_strip is the standard model: a 3-joint skinned strip with two named morph
// targets and the clips "stand" and "wave".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace lumetta::testing {

class gltf_builder {
public:
    gltf_builder();  // asset 2.0 and one buffer (the .glb BIN chunk)

    nlohmann::json& doc() { return m_doc; }
    const nlohmann::json& doc() const { return m_doc; }
    std::vector<std::uint8_t>& bin() { return m_bin; }

    // Appends bytes (4-byte aligned) and a buffer view over them; returns the view's index.
    int add_view(const void* bytes, std::size_t size);
    // A tightly packed accessor over a new view; returns the accessor's index.
    int add_accessor(const void* bytes, std::size_t count, int component_type, const char* type,
                     bool normalized = false);
    int add_floats(const std::vector<float>& v, const char* type = "SCALAR");
    int add_vec2(const std::vector<glm::vec2>& v);
    int add_vec3(const std::vector<glm::vec3>& v);
    int add_vec4(const std::vector<glm::vec4>& v);
    int add_mat4(const std::vector<glm::mat4>& v);
    int add_u16(const std::vector<std::uint16_t>& v, const char* type = "SCALAR");
    int add_u8(const std::vector<std::uint8_t>& v, const char* type = "SCALAR");
    // Adds {name: ...} to a top-level array and returns its index.
    int add(const char* array, nlohmann::json object);

    // Where component `component` of element `element` of a tightly packed accessor lies in bin().
    std::size_t offset_of(int accessor, std::size_t element, int component = 0) const;
    template <class T>
    void poke(int accessor, std::size_t element, int component, T value) {
        std::memcpy(&m_bin.at(offset_of(accessor, element, component)), &value, sizeof(T));
    }

    std::vector<std::uint8_t> glb() const;
    // .gltf text with buffer 0 embedded as a base64 data uri.
    std::string gltf_embedded() const;
    void write_glb(const std::filesystem::path& file) const;
    // Writes the .gltf and its buffer, named `bin_name`, beside it.
    void write_gltf(const std::filesystem::path& file, const std::string& bin_name) const;

private:
    nlohmann::json m_doc;
    std::vector<std::uint8_t> m_bin;
};

struct strip_options {
    bool normals = true;  // false: the loader must compute them
    bool texture = true;  // a 2x2 PNG base colour texture in a buffer view
};

// glTF-space facts of the strip, for tests that check the loader's conversion.
//   nodes: 0 mannequin (root) -> 1 armature -> {2 hips -> 3 spine -> 4 head, 5 body (mesh 0, skin 0)}
//   mesh "body": 4 rows of 2 vertices (vertex 2r + c at x = c - 0.5, y = r, z = 0.1 r), 6 triangles
//   wound counter-clockwise seen from +Z; targets "blink" (row 3 moves +x 0.1) and "smile"
//   (row 2 moves +z 0.2, stored sparse); default weights 0, 0.25.
//   skin "armature": joints hips, spine, head; rows 0..3 are bound to joints 0, 1, 1+2, 2.
//   clips: "stand" 1 s (hips translation linear (0,0,0.5) -> (0,0.1,0.5); spine rotation identity);
//          "wave" 2 s (head rotation about Z 0 -> 90 -> 0 deg at 0, 1, 2 s; spine rotation 20 deg
//          about X held; body weights (0,0) -> (1,0.5) -> (0,0); hips translation STEP
//          (0,0,0.5) then (0,0.2,0.5) from 1 s).
struct skinned_strip {
    static constexpr int vertex_count = 8;
    static constexpr int triangle_count = 6;
    static constexpr int joint_count = 3;
    static constexpr float root_yaw_deg = 30.0f;                  // mannequin's rotation about +Y
    static constexpr glm::vec3 root_translation{0.0f, 0.0f, 2.0f};
    static constexpr glm::vec3 hips_translation{0.0f, 0.0f, 0.5f};

    gltf_builder builder;
    // Accessor indices, for tests that corrupt one of them.
    int positions = -1, normals = -1, uvs = -1, joints = -1, weights = -1, indices = -1;
    int blink_positions = -1, smile_positions = -1, inverse_binds = -1;
    int stand_times = -1, stand_translations = -1, wave_times = -1, wave_head_rotations = -1, wave_weights = -1;

    static glm::vec3 gltf_position(int vertex);
};

skinned_strip make_skinned_strip(const strip_options& options = {});

}  // namespace lumetta::testing
