// Reads glTF 2.0 models (.glb, or .gltf with its buffers and images beside it) into a model_asset,
// checking every index, byte range, count and number before using it: a bad file gives an error
// naming the file and the fault, never a crash.
//
// Space conversion. glTF is right-handed (+Y up, a model faces +Z); the scene is left-handed (+Y up,
// +Z forward, +X right). The loader mirrors Z, S = diag(1, 1, -1):
//   positions, normals, morph deltas, translations   (x, y, z)    -> (x, y, -z)
//   rotations                                          (x, y, z, w) -> (-x, -y, z, w)
//   matrices (inverse binds, node matrices)            M            -> S M S
// and reverses every triangle's winding, so front faces stay front (clockwise seen from the front,
// as mesh.h says). A model that faces +Z in its file faces -Z in the scene, towards a camera
// standing in front of it at lower z.
//
// What is read:
//   - primitives in triangle mode; strips and fans become lists, points and lines are an error;
//   - POSITION (required), NORMAL (computed smooth from the triangles when absent), TEXCOORD_0,
//     JOINTS_0 / WEIGHTS_0, morph target POSITION / NORMAL; sparse accessors; other attributes are
//     ignored;
//   - morph target names from the mesh's extras "targetNames" (generated "target_N" when absent);
//   - metallic-roughness materials with a base colour texture (PNG/JPEG through stb_image),
//     KHR_materials_unlit, and numeric material extras as named floats ("_BlurSize": 2);
//   - animation samplers LINEAR and STEP; CUBICSPLINE keys keep their values and play linearly.
// A file that requires any other extension is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/model/model_asset.h"
#include "platform/model/model_description.h"  // describe_model, check_model_command

namespace lumetta {

struct load_result {
    std::shared_ptr<model_asset> asset;  // null on error
    std::string error;                   // "file.glb: what is wrong", empty on success
};

// .glb or .gltf by content; a .gltf reads its external buffers and images relative to its folder.
load_result load_gltf_file(const std::filesystem::path& file);
// A .glb, or .gltf text whose buffers and images are all embedded (external files are refused).
load_result load_gltf_memory(const std::uint8_t* data, std::size_t size, const std::string& name_for_errors);

}  // namespace lumetta
