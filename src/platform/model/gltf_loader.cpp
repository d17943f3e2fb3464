/*
 * Turns glTF bytes, from memory or from a file read whole, into a model_asset or one error
 * message. Both entry points end in load, which checks the container and the JSON text, lets
 * tinygltf parse them, and then runs the readers for materials, meshes, skins, nodes and
 * animations over the result. tinygltf reaches external files through the callbacks here, which
 * share a file_access, and hands over images through keep_encoded_image, which shares the
 * load_context. The first step to fail stops the load and leaves the asset null.
 */
#include "platform/model/gltf_loader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

#include "platform/model/gltf_json_check.h"
#include "platform/model/gltf_readers.h"

namespace lumetta {

namespace {

using namespace gltf_internal;

// Applies to the model and to each external file. 1 GiB also fits the unsigned lengths that
// tinygltf takes.
constexpr std::size_t max_file_bytes = std::size_t{1} << 30;
constexpr std::uint32_t chunk_json = 0x4E4F534A, chunk_bin = 0x004E4942;

// Extensions a file may require that the loader honours.
const char* const supported_required[] = {"KHR_materials_unlit"};

// Assembles the bytes one at a time, so neither the alignment of p nor the host's byte order
// matters: the bytes 14 00 00 00 (hex) give 20. The caller must ensure four readable bytes.
std::uint32_t read_u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The .glb container, checked here because tinygltf trusts the BIN chunk's length a little.
// On success `length` is the container's own length and json/json_size its JSON chunk.
std::string check_glb(const std::uint8_t* data, std::size_t size, std::size_t& length, const char*& json,
                      std::size_t& json_size) {
    // 12 bytes of file header and 8 of the first chunk's header, so the fixed offsets read below
    // are in range.
    if (size < 20) return "is too short for a .glb (" + std::to_string(size) + " bytes)";
    const std::uint32_t version = read_u32(data + 4);
    if (version != 2) return "is a version " + std::to_string(version) + " .glb; only version 2 is read";
    // May be less than size; bytes after the container are tolerated, and load does not pass them
    // on to tinygltf.
    length = read_u32(data + 8);
    if (length > size)
        return ".glb header says " + std::to_string(length) + " bytes but there are only " + std::to_string(size);
    if (length < 20) return ".glb header says " + std::to_string(length) + " bytes, too few for its header";
    // Held in 64 bits so that 20 + json_length cannot wrap: 4294967280 would give 4 in 32 bits and
    // pass the test below.
    const std::uint64_t json_length = read_u32(data + 12);
    if (read_u32(data + 16) != chunk_json) return ".glb first chunk is not JSON";
    if (json_length == 0 || 20 + json_length > length)
        return ".glb JSON chunk of " + std::to_string(json_length) + " bytes does not fit in " + std::to_string(length) +
               " bytes";
    json = reinterpret_cast<const char*>(data + 20);
    json_size = static_cast<std::size_t>(json_length);
    const std::uint64_t bin_at = 20 + json_length;
    if (bin_at == length) return {};
    if (bin_at + 8 > length) return ".glb has " + std::to_string(length - bin_at) + " stray bytes after its JSON chunk";
    const std::uint64_t bin_length = read_u32(data + bin_at);
    if (read_u32(data + bin_at + 4) != chunk_bin) return ".glb second chunk is not BIN";
    // With length 100 and a JSON chunk of 40 bytes, bin_at is 60 and the BIN data starts at 68, so
    // it may hold at most 32 bytes.
    if (bin_at + 8 + bin_length > length)
        return ".glb BIN chunk of " + std::to_string(bin_length) + " bytes runs past the end of the file (" +
               std::to_string(length) + " bytes)";
    return {};
}

// ---- file access for .gltf buffers and images: only below the model's own folder ----

struct file_access {
    std::filesystem::path folder;  // empty: no file access (a model from memory)
    bool allowed = false;
    std::string fault;             // the last read that failed, for the error message
};

bool fs_exists(const std::string&, void*) { return true; }  // let fs_read say what is wrong
std::string fs_expand(const std::string& path, void*) { return path; }  // no shell-style expansion
bool fs_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "writing is not allowed";
    return false;
}

// Reads a whole file for tinygltf. A refusal is stored in access.fault as well as err, because
// load prefers that text to tinygltf's own message.
bool fs_read(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto& access = *static_cast<file_access*>(user);
    auto refuse = [&](const std::string& why) {
        access.fault = why;
        if (err) *err = why;
        return false;
    };
    const std::filesystem::path p(path);
    if (!access.allowed) return refuse("it refers to external file '" + path + "', which a model read from memory cannot use");
    // With folder /m, /m/tex/a.png gives tex/a.png and is read, while /m/../b.png normalises to
    // /b.png, gives ../b.png and is refused. Paths with no common root give an empty result and
    // are refused too.
    const std::filesystem::path rel = p.lexically_normal().lexically_relative(access.folder.lexically_normal());
    if (rel.empty() || *rel.begin() == "..")
        return refuse("it refers to '" + path + "', outside the model's folder");
    // Opens at the end so that tellg gives the size; seekg(0) must come before the read.
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) return refuse("cannot read '" + rel.string() + "' (" + std::strerror(errno) + ")");
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > max_file_bytes) return refuse("'" + rel.string() + "' is too large");
    out->resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(out->data()), size))
        return refuse("cannot read '" + rel.string() + "' (" + std::strerror(errno) + ")");
    return true;
}

std::string one_line(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ';';
    return s;
}

// Looks only at extensionsRequired; an extension that is merely used does not stop the load.
bool check_extensions(load_context& ctx, const tinygltf::Model& model) {
    for (const std::string& ext : model.extensionsRequired) {
        bool known = false;
        for (const char* s : supported_required) known = known || ext == s;
        if (!known) return ctx.fail("requires extension " + ext + ", which the loader does not support");
    }
    return true;
}

// access is taken by value and its address goes to the file callbacks, so it has to live as long
// as the reader does, and so does ctx.
load_result load(const std::uint8_t* data, std::size_t size, const std::string& name, file_access access) {
    load_result result;
    load_context ctx;
    ctx.file = name;
    auto fail = [&](const std::string& what) {
        result.error = name + ": " + what;
        return result;
    };
    if (!data || size == 0) return fail("is empty");
    if (size > max_file_bytes) return fail("is larger than " + std::to_string(max_file_bytes >> 20) + " MB");

    const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    const char* json = reinterpret_cast<const char*>(data);
    std::size_t json_size = size, length = size;
    if (binary) {
        if (auto fault = check_glb(data, size, length, json, json_size); !fault.empty()) return fail(fault);
    } else if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        json += 3;  // a byte order mark, which tinygltf's JSON parser refuses
        json_size -= 3;
    }
    if (auto fault = check_gltf_json(json, json_size); !fault.empty()) return fail(fault);

    try {
        tinygltf::Model model;
        tinygltf::TinyGLTF reader;
        reader.SetImageLoader(&keep_encoded_image, &ctx);
        reader.SetFsCallbacks({&fs_exists, &fs_expand, &fs_read, &fs_write, &access});
        std::string err, warn;
        const std::string folder = access.folder.string();
        const bool ok = binary ? reader.LoadBinaryFromMemory(&model, &err, &warn, data, static_cast<unsigned>(length), folder)
                               : reader.LoadASCIIFromString(&model, &err, &warn, json, static_cast<unsigned>(json_size), folder);
        // The most specific cause comes first: the image callback's message, then a refused file
        // read, then tinygltf's own text.
        if (!ok) {
            if (!ctx.error.empty()) {  // the image callback's fault
                result.error = ctx.error;
                return result;
            }
            if (!access.fault.empty()) return fail("a buffer cannot be loaded: " + access.fault);
            return fail(one_line(err.empty() ? "tinygltf could not read it" : err));
        }
        // model is local to the try block, so ctx.model must not be used after it.
        ctx.model = &model;
        auto asset = std::make_shared<model_asset>();
        asset->file = name;
        // The chain stops at the first reader that returns false. That reader must have called
        // ctx.fail, since ctx.error is all that gets reported.
        if (!check_extensions(ctx, model) || !read_materials(ctx, *asset) || !read_meshes(ctx, *asset) ||
            !read_skins(ctx, *asset) || !read_nodes(ctx, *asset) || !read_animations(ctx, *asset)) {
            result.error = ctx.error;
            return result;
        }
        // Set only after each reader has succeeded, so a caller never receives a half-filled
        // asset.
        result.asset = std::move(asset);
        return result;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand before the general
        // one.
        return fail("ran out of memory while loading");
    } catch (const std::exception& e) {
        return fail(std::string("could not be read (") + e.what() + ")");
    }
}

}  // namespace

// A default file_access has allowed set to false, so fs_read refuses external files.
load_result load_gltf_memory(const std::uint8_t* data, std::size_t size, const std::string& name_for_errors) {
    return load(data, size, name_for_errors, file_access{});
}

load_result load_gltf_file(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return {nullptr, name + ": cannot be read (" + ec.message() + ")"};
    // Tested before a buffer of this size is allocated.
    if (size > max_file_bytes) return {nullptr, name + ": is larger than " + std::to_string(max_file_bytes >> 20) + " MB"};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in || (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))))
        return {nullptr, name + ": cannot be read (" + std::strerror(errno) + ")"};
    file_access access;
    // Made absolute so that a bare name like model.gltf still has a folder to compare paths with;
    // its own parent path would be empty.
    access.folder = std::filesystem::absolute(file, ec).parent_path();
    access.allowed = true;
    return load(bytes.data(), bytes.size(), name, std::move(access));
}

}  // namespace lumetta
