// Geometry and material data as the model loader produces it and the renderer draws it.
// All positions and normals are in scene space (left-handed, y up, z forward); triangles are
// wound clockwise seen from the front in that space.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

// Decoded RGBA8 image, rows top-down as image files store them.
struct image_data {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// One morph target: per-vertex deltas, the same length as the base arrays (normals may be empty).
struct morph_target {
    std::string name;
    std::vector<glm::vec3> position_deltas;
    std::vector<glm::vec3> normal_deltas;
};

// Triangle geometry of one draw call.
struct mesh_data {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;                // may be empty
    std::vector<glm::u16vec4> joints;          // may be empty; indexes the skin's joint list
    std::vector<glm::vec4> weights;            // same length as joints
    std::vector<std::uint32_t> indices;        // triangle list
    std::vector<morph_target> targets;
    std::uint64_t revision = 0;                // bumped whenever the arrays change
};

enum class material_kind { standard, backdrop, unlit };

// glTF metallic-roughness material plus named float properties that panels set by name
// ("_BlurSize" on the backdrop material, for example).
struct material {
    std::string name;
    material_kind kind = material_kind::standard;
    glm::vec4 base_color{1.0f};
    // Null: none. Once a renderer has drawn it, its rgba is emptied (width and height stay): the
    // picture lives on the GPU, keyed by this object, and is not read on the CPU again.
    std::shared_ptr<const image_data> base_color_texture;
    float metallic = 0.0f;
    float roughness = 0.6f;
    glm::vec3 emissive{0.0f};
    bool double_sided = false;
    bool blend = false;                        // alpha blending instead of opaque
    std::map<std::string, float> floats;

    float get_float(const std::string& key, float fallback = 0.0f) const {
        auto it = floats.find(key);
        return it == floats.end() ? fallback : it->second;
    }
    void set_float(const std::string& key, float value) { floats[key] = value; }
};

}  // namespace lumetta
