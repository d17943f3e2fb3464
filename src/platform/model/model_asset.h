// A loaded model as plain data: node hierarchy, meshes, materials, skins and animation clips, all
// already in scene space (left-handed, y up, z forward). Nothing here refers to the scene graph;
// instantiate_model turns it into nodes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/mesh.h"

namespace lumetta {

struct model_node {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    int mesh = -1;
    int skin = -1;
    std::vector<float> default_weights;  // overrides the mesh's when not empty (glTF units, 1 = full)
};

struct model_primitive {
    std::shared_ptr<mesh_data> geometry;
    int material = -1;  // index into model_asset::materials; -1: the default material
};

struct model_mesh {
    std::string name;
    std::vector<model_primitive> primitives;
    std::vector<std::string> target_names;  // one per morph target, shared by every primitive
    std::vector<float> default_weights;     // one per morph target (glTF units, 1 = full strength)
};

struct model_skin {
    std::string name;
    std::vector<int> joints;                // node indices; mesh_data::joints index this list
    std::vector<glm::mat4> inverse_bind;    // one per joint
    int skeleton = -1;
};

enum class anim_path { translation, rotation, scale, weights };

// One animated property of one node. Keys are sampled linearly (rotations by shortest-path slerp)
// or held until the next key when `step`.
struct anim_channel {
    int node = -1;
    anim_path path = anim_path::translation;
    bool step = false;
    std::vector<float> times;               // seconds, finite, non-decreasing
    // translation/scale: xyz; rotation: quaternion as (x, y, z, w). Empty for weights.
    std::vector<glm::vec4> values;
    // weights only: target_count floats per key, key-major: key k is
    // weights[k * target_count .. (k + 1) * target_count).
    int target_count = 0;
    std::vector<float> weights;
};

struct anim_clip {
    std::string name;
    float duration_s = 0.0f;                // the latest key time of any channel
    std::vector<anim_channel> channels;
};

struct model_asset {
    std::string file;                       // the name errors and descriptions use
    std::vector<model_node> nodes;
    std::vector<int> roots;                 // the scene's top nodes, in order
    std::vector<model_mesh> meshes;
    std::vector<material> materials;
    std::vector<model_skin> skins;
    std::vector<anim_clip> clips;
    std::vector<std::shared_ptr<image_data>> images;
};

}  // namespace lumetta
