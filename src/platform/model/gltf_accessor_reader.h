// Reads glTF accessors after checking them: index, type, component type, count, buffer view and
// buffer ranges (with overflow-safe arithmetic) and sparse substitutions. Every fault names the
// accessor and what it was read for. Internal to src/platform/model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/model/gltf_context.h"

namespace lumetta::gltf_internal {

// Which accessor types and component types a use accepts (bit masks).
enum type_bits : unsigned { scalar = 1, vec2 = 2, vec3 = 4, vec4 = 8, mat4 = 16 };
enum component_bits : unsigned {
    i8 = 1, u8 = 2, i16 = 4, u16 = 8, u32 = 16, f32 = 32,
    normalized_ints = 64,  // integer components must carry "normalized": true
};

struct accessor_rule {
    unsigned types;
    unsigned components;
};

// A checked accessor: every element lies inside its buffer view.
struct accessor_view {
    int index = -1;
    std::size_t count = 0;
    int components = 0;      // per element
    int component_type = 0;  // TINYGLTF_COMPONENT_TYPE_*
    bool normalized = false;
    const std::uint8_t* data = nullptr;  // null: every element is zero
    std::size_t stride = 0;
    std::vector<std::uint8_t> dense;     // a sparse accessor's elements, tightly packed

    // Components of element i as floats (normalized integers mapped to 0..1 or -1..1).
    void read(std::size_t i, float* out) const;
    std::uint32_t read_uint(std::size_t i, int component = 0) const;
};

// A buffer view's bytes after checking it lies inside its buffer; `who` is what needs it.
bool open_buffer_view(load_context& ctx, int view, const std::string& who, const std::uint8_t*& data,
                      std::size_t& length, std::size_t& byte_stride);

// Checks accessor `index`, read for `what` ("mesh 'body' POSITION"). False and ctx.error on a fault.
bool open_accessor(load_context& ctx, int index, const std::string& what, const accessor_rule& rule,
                   accessor_view& out);

// Convenience readers on top of open_accessor. Float readers also refuse non-finite values.
bool read_floats(load_context& ctx, int index, const std::string& what, const accessor_rule& rule,
                 std::vector<float>& out, int& components);
bool read_vec3(load_context& ctx, int index, const std::string& what, std::vector<glm::vec3>& out);
bool read_uints(load_context& ctx, int index, const std::string& what, const accessor_rule& rule,
                std::vector<std::uint32_t>& out);

}  // namespace lumetta::gltf_internal
