/*
 * Screens glTF JSON text before a model is built from it: a raw bracket count, a parse into an
 * nlohmann document, then a walk of that document against the constant tables below. The tables
 * say which keys matter and what JSON type each must have. check_object looks up a table's keys
 * and hands each value to check_value, which calls back into check_object for nested objects and
 * passes along the path used in messages. A fault is a non-empty string, and the first one ends
 * the check. Keys that no table lists are ignored.
 */
#include "platform/model/gltf_json_check.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumetta::gltf_internal {

namespace {

using json = nlohmann::json;

// tinygltf turns extras into its own values recursively; a deep nest would exhaust the stack.
constexpr int max_depth = 64;
constexpr std::int64_t max_index = 2147483647;  // tinygltf keeps indices and counts in ints

// Counts brackets straight from the bytes, so the nesting limit holds before a document tree
// exists. Mismatched or stray closers are not noticed here, and the count may even go below zero;
// the parse that follows refuses such text.
std::string depth_fault(const char* text, std::size_t size) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            // 64 open brackets pass and the 65th is refused; objects and arrays share the count,
            // so [{ is two levels.
            if (++depth > max_depth) return "JSON nests deeper than " + std::to_string(max_depth) + " levels";
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return {};
}

// ---- a small schema of what the loader reads ----

enum class kind { object, string, boolean, number, index, index_array, number_array, string_array,
                  object_array, index_map };

// One expected property. An optional key may be absent, but if present it must have the right
// type. A table has to be declared above the ones that point to it, and the pointers stay valid
// because the tables live at namespace scope.
struct field {
    const char* key;
    kind type;
    bool required = false;
    // Null means the contents are not looked at, beyond each array element being an object;
    // check_value makes one exception, for targets.
    const std::vector<field>* members = nullptr;  // for object and object_array
};

const std::vector<field> texture_info = {{"index", kind::index, true}, {"texCoord", kind::index}};
const std::vector<field> pbr = {
    {"baseColorFactor", kind::number_array}, {"baseColorTexture", kind::object, false, &texture_info},
    {"metallicFactor", kind::number},        {"roughnessFactor", kind::number},
    {"metallicRoughnessTexture", kind::object, false, &texture_info}};
const std::vector<field> material_fields = {
    {"name", kind::string},          {"pbrMetallicRoughness", kind::object, false, &pbr},
    {"emissiveFactor", kind::number_array}, {"alphaMode", kind::string},
    {"alphaCutoff", kind::number},   {"doubleSided", kind::boolean},
    {"normalTexture", kind::object, false, &texture_info},
    {"occlusionTexture", kind::object, false, &texture_info},
    {"emissiveTexture", kind::object, false, &texture_info}};
// targets has no member table because its elements have free attribute names as keys; check_value
// recognises it by its key and checks each element as an index_map.
const std::vector<field> primitive_fields = {
    {"attributes", kind::index_map, true}, {"indices", kind::index}, {"material", kind::index},
    {"mode", kind::index}, {"targets", kind::object_array}};
const std::vector<field> mesh_fields = {
    {"name", kind::string}, {"primitives", kind::object_array, true, &primitive_fields},
    {"weights", kind::number_array}};
const std::vector<field> node_fields = {
    {"name", kind::string},         {"children", kind::index_array}, {"mesh", kind::index},
    {"skin", kind::index},          {"camera", kind::index},         {"translation", kind::number_array},
    {"rotation", kind::number_array}, {"scale", kind::number_array},  {"matrix", kind::number_array},
    {"weights", kind::number_array}};
const std::vector<field> sparse_indices = {
    {"bufferView", kind::index, true}, {"byteOffset", kind::index}, {"componentType", kind::index, true}};
const std::vector<field> sparse_values = {{"bufferView", kind::index, true}, {"byteOffset", kind::index}};
const std::vector<field> sparse_fields = {
    {"count", kind::index, true}, {"indices", kind::object, true, &sparse_indices},
    {"values", kind::object, true, &sparse_values}};
// bufferView is optional because glTF allows an accessor without one, whose elements then start as
// zeros.
const std::vector<field> accessor_fields = {
    {"bufferView", kind::index},         {"byteOffset", kind::index},  {"componentType", kind::index, true},
    {"normalized", kind::boolean},       {"count", kind::index, true}, {"type", kind::string, true},
    {"max", kind::number_array},         {"min", kind::number_array},  {"sparse", kind::object, false, &sparse_fields},
    {"name", kind::string}};
const std::vector<field> buffer_view_fields = {
    {"buffer", kind::index, true}, {"byteOffset", kind::index}, {"byteLength", kind::index, true},
    {"byteStride", kind::index},   {"target", kind::index},     {"name", kind::string}};
const std::vector<field> buffer_fields = {
    {"uri", kind::string}, {"byteLength", kind::index, true}, {"name", kind::string}};
const std::vector<field> image_fields = {
    {"uri", kind::string}, {"mimeType", kind::string}, {"bufferView", kind::index}, {"name", kind::string}};
const std::vector<field> texture_fields = {{"sampler", kind::index}, {"source", kind::index}, {"name", kind::string}};
const std::vector<field> skin_fields = {
    {"inverseBindMatrices", kind::index}, {"skeleton", kind::index}, {"joints", kind::index_array, true},
    {"name", kind::string}};
const std::vector<field> channel_target = {{"node", kind::index}, {"path", kind::string, true}};
const std::vector<field> channel_fields = {
    {"sampler", kind::index, true}, {"target", kind::object, true, &channel_target}};
const std::vector<field> sampler_fields = {
    {"input", kind::index, true}, {"output", kind::index, true}, {"interpolation", kind::string}};
const std::vector<field> animation_fields = {
    {"name", kind::string}, {"channels", kind::object_array, true, &channel_fields},
    {"samplers", kind::object_array, true, &sampler_fields}};
const std::vector<field> scene_fields = {{"nodes", kind::index_array}, {"name", kind::string}};
const std::vector<field> asset_fields = {{"version", kind::string, true}};
// The walk starts here. Only asset, with its version, must exist, so a file without meshes or
// nodes passes.
const std::vector<field> root_fields = {
    {"asset", kind::object, true, &asset_fields},
    {"scene", kind::index},
    {"scenes", kind::object_array, false, &scene_fields},
    {"nodes", kind::object_array, false, &node_fields},
    {"meshes", kind::object_array, false, &mesh_fields},
    {"accessors", kind::object_array, false, &accessor_fields},
    {"bufferViews", kind::object_array, false, &buffer_view_fields},
    {"buffers", kind::object_array, false, &buffer_fields},
    {"materials", kind::object_array, false, &material_fields},
    {"textures", kind::object_array, false, &texture_fields},
    {"images", kind::object_array, false, &image_fields},
    {"skins", kind::object_array, false, &skin_fields},
    {"animations", kind::object_array, false, &animation_fields},
    {"extensionsUsed", kind::string_array},
    {"extensionsRequired", kind::string_array}};

// Fractional numbers and integers have separate names, so that 1.5 given as an index is explained
// by the message. 2.0 is called fractional too, because the parser keeps it as a float.
const char* json_kind_name(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_float: return "a fractional number";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        default: return "binary data";
    }
}

// Accepts whole numbers from 0 to max_index. nlohmann parses non-negative integers as unsigned and
// negative ones as signed, so each is compared in its own type and a large value cannot turn
// negative on the way: 4294967295 is refused, not read as -1. Floats are refused, even 2.0.
bool is_index(const json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(max_index);
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        return i >= 0 && i <= max_index;
    }
    return false;
}

const char* expected(kind k) {
    switch (k) {
        case kind::object: return "an object";
        case kind::string: return "a string";
        case kind::boolean: return "a boolean";
        case kind::number: return "a number";
        case kind::index: return "a non-negative integer";
        case kind::index_array: return "an array of non-negative integers";
        case kind::number_array: return "an array of numbers";
        case kind::string_array: return "an array of strings";
        case kind::object_array: return "an array of objects";
        case kind::index_map: return "an object of non-negative integers";
    }
    return "";
}

// For the index kinds an integer is printed by value, since its type alone would not explain the
// refusal: "nodes[0].mesh is the integer -1, expected a non-negative integer".
std::string wrong(const std::string& path, const json& v, kind k) {
    std::string what = json_kind_name(v);
    if ((k == kind::index || k == kind::index_array || k == kind::index_map) && v.is_number_integer())
        what = "the integer " + v.dump();
    return path + " is " + what + ", expected " + expected(k);
}

std::string check_object(const json& o, const std::vector<field>& fields, const std::string& path);

// Checks one value against its field. The recursion follows the tables, which contain no cycles,
// so its depth is set by them and not by the file.
std::string check_value(const json& v, const field& f, const std::string& path) {
    switch (f.type) {
        case kind::object:
            if (!v.is_object()) return wrong(path, v, f.type);
            return f.members ? check_object(v, *f.members, path) : std::string{};
        case kind::string: return v.is_string() ? std::string{} : wrong(path, v, f.type);
        case kind::boolean: return v.is_boolean() ? std::string{} : wrong(path, v, f.type);
        case kind::number: return v.is_number() ? std::string{} : wrong(path, v, f.type);
        case kind::index: return is_index(v) ? std::string{} : wrong(path, v, f.type);
        case kind::index_map:
            if (!v.is_object()) return wrong(path, v, f.type);
            // Keys are free here, so each is added to the path: a bad POSITION shows as
            // meshes[0].primitives[0].attributes.POSITION.
            for (auto it = v.begin(); it != v.end(); ++it)
                if (!is_index(it.value())) return wrong(path + "." + it.key(), it.value(), kind::index);
            return {};
        case kind::index_array:
        case kind::number_array:
        case kind::string_array:
        case kind::object_array: {
            if (!v.is_array()) return wrong(path, v, f.type);
            for (std::size_t i = 0; i < v.size(); ++i) {
                const json& e = v[i];
                const std::string at = path + "[" + std::to_string(i) + "]";
                if (f.type == kind::index_array && !is_index(e)) return wrong(at, e, kind::index);
                if (f.type == kind::number_array && !e.is_number()) return wrong(at, e, kind::number);
                if (f.type == kind::string_array && !e.is_string()) return wrong(at, e, kind::string);
                if (f.type == kind::object_array) {
                    if (!e.is_object()) return wrong(at, e, kind::object);
                    if (f.members)
                        if (auto fault = check_object(e, *f.members, at); !fault.empty()) return fault;
                    // Morph targets are maps of attribute accessors.
                    if (!f.members && std::string_view(f.key) == "targets")
                        if (auto fault = check_value(e, {"", kind::index_map}, at); !fault.empty()) return fault;
                }
            }
            return {};
        }
    }
    return {};
}

// Walks the table, not the object, so the fault reported first follows table order and not file
// order. A key whose value is null counts as present and fails its type check, required or not.
std::string check_object(const json& o, const std::vector<field>& fields, const std::string& path) {
    for (const field& f : fields) {
        // The root is checked with an empty path, so names start without a dot: nodes, then
        // nodes[3], then nodes[3].mesh.
        const std::string at = path.empty() ? f.key : path + "." + f.key;
        auto it = o.find(f.key);
        if (it == o.end()) {
            if (f.required) return at + " is missing";
            continue;
        }
        if (auto fault = check_value(*it, f, at); !fault.empty()) return fault;
    }
    return {};
}

}  // namespace

// Each step relies on the one before: depth_fault keeps a text that nests too deeply from becoming
// a document, check_object needs an object as root, and the node loop needs nodes to be an array
// of objects.
std::string check_gltf_json(const char* text, std::size_t size) {
    if (auto fault = depth_fault(text, size); !fault.empty()) return fault;
    json doc;
    try {
        doc = json::parse(text, text + size);
    } catch (const json::exception& e) {
        std::string what = e.what();
        // nlohmann's messages begin with a bracketed identifier such as
        // [json.exception.parse_error.101]; only the text after it is kept.
        if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
        return "is not valid JSON: " + what;
    }
    if (!doc.is_object()) return std::string("JSON root is ") + json_kind_name(doc) + ", expected an object";
    if (auto fault = check_object(doc, root_fields, ""); !fault.empty()) return fault;
    // tinygltf drops translation/rotation/scale beside a matrix; glTF forbids having both.
    if (auto nodes = doc.find("nodes"); nodes != doc.end())
        for (std::size_t i = 0; i < nodes->size(); ++i) {
            // check_object has already shown that each element is an object, so contains can be
            // asked directly. The presence of the keys alone counts, even if their values would
            // change nothing.
            const json& n = (*nodes)[i];
            if (n.contains("matrix") && (n.contains("translation") || n.contains("rotation") || n.contains("scale")))
                return "nodes[" + std::to_string(i) + "] has both a matrix and translation/rotation/scale";
        }
    return {};
}

}  // namespace lumetta::gltf_internal
