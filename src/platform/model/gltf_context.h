// What the glTF loader's steps share while they turn a tinygltf model into a model_asset: the
// parsed model, the file name for messages, the first fault, and a budget on decoded bytes so a
// small hostile file cannot make the loader allocate without end. Internal to src/platform/model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "platform/model/model_asset.h"

namespace lumetta::gltf_internal {

inline constexpr std::size_t decode_budget_bytes = std::size_t{256} << 20;

struct load_context {
    const tinygltf::Model* model = nullptr;
    std::string file;
    std::string error;                       // the first fault, "file: what"
    std::size_t budget = decode_budget_bytes;
    // Encoded bytes of images that came from a uri, by image index (tinygltf read them).
    std::map<int, std::vector<std::uint8_t>> encoded_images;
    std::map<int, std::shared_ptr<image_data>> decoded_images;

    bool fail(const std::string& what) {
        if (error.empty()) error = file + ": " + what;
        return false;
    }
    bool spend(std::size_t bytes, const std::string& what) {
        if (bytes > budget) return fail(what + " needs more decoded data than the loader allows (" +
                                        std::to_string(decode_budget_bytes >> 20) + " MB for the whole model)");
        budget -= bytes;
        return true;
    }
};

// "mesh 'body'" or "mesh 3" when unnamed; the same for every kind of object in messages.
std::string label(const char* kind, int index, const std::string& name);
// Shortest text that reads back as v, whatever the locale ("0.5", "1").
std::string number_text(float v);

}  // namespace lumetta::gltf_internal
