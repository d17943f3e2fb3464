// Materials and the base colour images they use.
#include <algorithm>
#include <cmath>

#include <stb/stb_image.h>

#include "platform/model/gltf_accessor_reader.h"
#include "platform/model/gltf_readers.h"

namespace lumetta::gltf_internal {

namespace {

// Limits each side on its own, while the decode budget limits the area: 8192x8192 at 4 bytes a
// pixel is 256 MB, the whole budget, and 16384x16384 would need four times that.
constexpr int max_image_side = 16384;

// A data: uri holds the image's whole content, so it is left out of messages and only the index is
// shown.
std::string image_label(const tinygltf::Image& image, int index) {
    if (!image.name.empty()) return "image " + std::to_string(index) + " '" + image.name + "'";
    if (!image.uri.empty() && image.uri.rfind("data:", 0) != 0)
        return "image " + std::to_string(index) + " ('" + image.uri + "')";
    return "image " + std::to_string(index);
}

// Decodes to 8-bit RGBA, or records a fault in ctx and returns null. The order matters: stb_image
// first reads only the image's header information, then the side limits and the budget are tested,
// and only after that are the pixels decoded.
std::shared_ptr<image_data> decode(load_context& ctx, const std::string& who, const std::uint8_t* bytes,
                                   std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        ctx.fail(who + " is too large");
        return nullptr;
    }
    const int length = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) {
        ctx.fail(who + " is not an image stb_image can read (" + std::string(stbi_failure_reason()) + ")");
        return nullptr;
    }
    if (w < 1 || h < 1 || w > max_image_side || h > max_image_side) {
        ctx.fail(who + " is " + std::to_string(w) + "x" + std::to_string(h) + " pixels; the loader reads up to " +
                 std::to_string(max_image_side) + " on a side");
        return nullptr;
    }
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // At most 16384 * 16384 * 4 = 2^30, so the product cannot overflow.
    if (!ctx.spend(pixels * 4, who)) return nullptr;
    // The last argument asks for four channels whatever the file holds; channels still receives
    // the file's own count.
    stbi_uc* rgba = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (!rgba) {
        ctx.fail(who + " could not be decoded (" + std::string(stbi_failure_reason()) + ")");
        return nullptr;
    }
    auto out = std::make_shared<image_data>();
    out->width = w;
    out->height = h;
    out->rgba.assign(rgba, rgba + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(rgba);
    return out;
}

// Decodes an image on first use and gives the same shared object afterwards. An image used by two
// materials is thus charged to the budget once and listed once in out.images, whose order is that
// of first use and not that of the file. Returns null on failure.
std::shared_ptr<image_data> image_at(load_context& ctx, model_asset& out, int index, const std::string& user) {
    const auto& m = *ctx.model;
    if (index < 0 || static_cast<std::size_t>(index) >= m.images.size()) {
        ctx.fail(user + " uses image " + std::to_string(index) + ", which does not exist (" +
                 std::to_string(m.images.size()) + " images)");
        return nullptr;
    }
    if (auto it = ctx.decoded_images.find(index); it != ctx.decoded_images.end()) return it->second;
    const tinygltf::Image& image = m.images[static_cast<std::size_t>(index)];
    const std::string who = image_label(image, index);
    std::shared_ptr<image_data> decoded;
    // keep_encoded_image stored nothing for such an image, so its bytes are taken from the buffer
    // now.
    if (image.bufferView >= 0) {
        const std::uint8_t* bytes = nullptr;
        std::size_t length = 0, stride = 0;
        if (!open_buffer_view(ctx, image.bufferView, who, bytes, length, stride)) return nullptr;
        decoded = decode(ctx, who, bytes, length);
    } else if (auto it = ctx.encoded_images.find(index); it != ctx.encoded_images.end()) {
        decoded = decode(ctx, who, it->second.data(), it->second.size());
    } else {
        ctx.fail(who + " could not be read" + (image.uri.empty() ? std::string{} : " from '" + image.uri + "'"));
        return nullptr;
    }
    if (!decoded) return nullptr;
    decoded->name = !image.name.empty() ? image.name
                    : (!image.uri.empty() && image.uri.rfind("data:", 0) != 0) ? image.uri
                                                                                : "image_" + std::to_string(index);
    ctx.decoded_images[index] = decoded;
    out.images.push_back(decoded);
    return decoded;
}

// Narrows exactly want numbers to float and tests them after the cast, since 1e300 is finite as a
// double but not as a float. On failure out may be partly written.
bool finite_factors(load_context& ctx, const std::vector<double>& v, std::size_t want, const std::string& who,
                    float* out) {
    if (v.size() != want)
        return ctx.fail(who + " has " + std::to_string(v.size()) + " numbers, expected " + std::to_string(want));
    for (std::size_t i = 0; i < want; ++i) {
        out[i] = static_cast<float>(v[i]);
        if (!std::isfinite(out[i])) return ctx.fail(who + " has a non-finite number");
    }
    return true;
}

}  // namespace

// Takes the place of tinygltf's own decoding: it keeps a copy of the encoded bytes for image_at,
// so only images that materials use get decoded. Having no bytes is not a fault at this point.
// Returning false makes the parse fail, and load then reports ctx.error.
bool keep_encoded_image(tinygltf::Image* image, int image_index, std::string*, std::string*, int, int,
                        const unsigned char* bytes, int size, void* user) {
    auto& ctx = *static_cast<load_context*>(user);
    if (image->bufferView >= 0 || !bytes || size <= 0) return true;  // decoded later, after range checks
    // Encoded copies and decoded pixels draw on the same budget.
    if (!ctx.spend(static_cast<std::size_t>(size), "image " + std::to_string(image_index))) return false;
    ctx.encoded_images[image_index].assign(bytes, bytes + size);
    return true;
}

// Adds one material for each in the file, in the same order, so a material index from the file
// also fits out.materials.
bool read_materials(load_context& ctx, model_asset& out) {
    const auto& m = *ctx.model;
    out.materials.reserve(m.materials.size());
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const tinygltf::Material& src = m.materials[i];
        const std::string who = label("material", static_cast<int>(i), src.name);
        material mat;
        mat.name = src.name.empty() ? "material_" + std::to_string(i) : src.name;
        const auto& pbr = src.pbrMetallicRoughness;
        float color[4], emissive[3];
        if (!finite_factors(ctx, pbr.baseColorFactor, 4, who + " baseColorFactor", color)) return false;
        if (!finite_factors(ctx, src.emissiveFactor, 3, who + " emissiveFactor", emissive)) return false;
        mat.base_color = {color[0], color[1], color[2], color[3]};
        mat.emissive = {emissive[0], emissive[1], emissive[2]};
        const float metallic = static_cast<float>(pbr.metallicFactor);
        const float roughness = static_cast<float>(pbr.roughnessFactor);
        if (!std::isfinite(metallic) || !std::isfinite(roughness))
            return ctx.fail(who + " has a non-finite metallic or roughness factor");
        // Clamped after the finite test, because clamp would let a NaN through; 1.5 becomes 1.
        mat.metallic = std::clamp(metallic, 0.0f, 1.0f);
        mat.roughness = std::clamp(roughness, 0.0f, 1.0f);
        mat.double_sided = src.doubleSided;
        // OPAQUE, MASK or any other text leaves blend false.
        mat.blend = src.alphaMode == "BLEND";
        if (src.extensions.count("KHR_materials_unlit")) mat.kind = material_kind::unlit;

        // A negative index means no texture. Otherwise the path runs from material to texture to
        // image, and each index is checked before use.
        if (const int tex = pbr.baseColorTexture.index; tex >= 0) {
            if (static_cast<std::size_t>(tex) >= m.textures.size())
                return ctx.fail(who + " uses texture " + std::to_string(tex) + ", which does not exist (" +
                                std::to_string(m.textures.size()) + " textures)");
            const int source = m.textures[static_cast<std::size_t>(tex)].source;
            if (source < 0) return ctx.fail("texture " + std::to_string(tex) + " of " + who + " has no image");
            auto image = image_at(ctx, out, source, "texture " + std::to_string(tex) + " of " + who);
            if (!image) return false;
            mat.base_color_texture = std::move(image);
        }
        // Numeric extras are the material's named floats, so content can carry "_BlurSize" and kin.
        if (src.extras.IsObject())
            for (const std::string& key : src.extras.Keys()) {
                const tinygltf::Value& v = src.extras.Get(key);
                // Strings, booleans and nested values are skipped without an error.
                if (!v.IsNumber()) continue;
                const float f = static_cast<float>(v.GetNumberAsDouble());
                if (!std::isfinite(f)) return ctx.fail(who + " extras." + key + " is not finite");
                mat.set_float(key, f);
            }
        out.materials.push_back(std::move(mat));
    }
    return true;
}

}  // namespace lumetta::gltf_internal
