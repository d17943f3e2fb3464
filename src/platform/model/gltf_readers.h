// The steps that turn a parsed tinygltf model into a model_asset, in the order the loader runs
// them (each may use what the earlier ones filled in). Each returns false with ctx.error set on
// the first fault. Internal to src/platform/model.
#pragma once

#include "platform/model/gltf_context.h"

namespace lumetta::gltf_internal {

bool read_materials(load_context& ctx, model_asset& out);   // and the images they use
bool read_meshes(load_context& ctx, model_asset& out);
bool read_skins(load_context& ctx, model_asset& out);
bool read_nodes(load_context& ctx, model_asset& out);       // hierarchy, roots, skin checks
bool read_animations(load_context& ctx, model_asset& out);

// tinygltf image callback: keeps the encoded bytes of uri images (ctx is the user pointer);
// images in buffer views are decoded later, once their range has been checked.
bool keep_encoded_image(tinygltf::Image* image, int image_index, std::string* err, std::string* warn,
                        int req_width, int req_height, const unsigned char* bytes, int size, void* ctx);

// Mirrors Z between glTF's right-handed space and the scene's left-handed one.
inline glm::vec3 mirror_z(const glm::vec3& v) { return {v.x, v.y, -v.z}; }
inline glm::quat mirror_z(const glm::quat& q) { return glm::quat(q.w, -q.x, -q.y, q.z); }
glm::mat4 mirror_z(const glm::mat4& m);

}  // namespace lumetta::gltf_internal
