// Checks the JSON part of a glTF file before tinygltf reads it: nesting depth and the JSON type of
// every property the loader uses. tinygltf quietly skips an optional property of the wrong type
// ("mesh": "body" reads as no mesh); here that is an error.
#pragma once

#include <cstddef>
#include <string>

namespace lumetta::gltf_internal {

// Empty when the text is usable, else what is wrong, e.g. "nodes[3].mesh is a string, expected a
// non-negative integer".
std::string check_gltf_json(const char* text, std::size_t size);

}  // namespace lumetta::gltf_internal
