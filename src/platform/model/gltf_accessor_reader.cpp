/*
 * Turns indices from a parsed glTF model into range-checked views of its binary data and decodes
 * those into floats or unsigned integers. open_accessor is the centre: it tests the accessor
 * against the caller's rule, fills an accessor_view, gets the bytes through open_buffer_view and
 * lets apply_sparse lay substitutions over them. The view's read methods check nothing further, so
 * they depend on a successful open. read_floats, read_vec3 and read_uints join both steps and copy
 * into vectors. A view without sparse data points straight into the model's buffers, which must
 * stay alive and unchanged while it is used.
 */
#include "platform/model/gltf_accessor_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lumetta::gltf_internal {

// Names an object for messages, by name if it has one and by index otherwise: "node 'hand'" or
// "node 3".
std::string label(const char* kind, int index, const std::string& name) {
    if (name.empty()) return std::string(kind) + " " + std::to_string(index);
    return std::string(kind) + " '" + name + "'";
}

std::string number_text(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

namespace {

// More than any model we ship by orders of magnitude; keeps size arithmetic far from overflow.
constexpr std::size_t max_count = std::size_t{1} << 28;

// Bytes per component. INT and DOUBLE fall to 0; component_bit gives them no bit either, so
// open_accessor refuses them before this size enters its arithmetic.
int component_size(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Maps a component type to its bit in accessor_rule::components. A type without a bit yields 0,
// which fails the mask test whatever the rule accepts. normalized_ints is never returned here, as
// it is a flag on the rule and not a type.
unsigned component_bit(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE: return i8;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return u8;
        case TINYGLTF_COMPONENT_TYPE_SHORT: return i16;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return u16;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return u32;
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return f32;
        default: return 0;
    }
}

// Covers INT and DOUBLE too, although the reader refuses them, so that the refusal can name what
// it found. Other values print as their number.
std::string component_name(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE: return "BYTE";
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return "UNSIGNED_BYTE";
        case TINYGLTF_COMPONENT_TYPE_SHORT: return "SHORT";
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return "UNSIGNED_SHORT";
        case TINYGLTF_COMPONENT_TYPE_INT: return "INT";
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return "UNSIGNED_INT";
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return "FLOAT";
        case TINYGLTF_COMPONENT_TYPE_DOUBLE: return "DOUBLE";
        default: return std::to_string(type);
    }
}

// Components per element. Types that return 0 here also have no bit in type_bit, so the two
// switches must be extended together.
int type_components(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

// MAT2 and MAT3 get no bit and are therefore refused under every rule. That keeps the element size
// a plain product: glTF pads the columns of some small matrices, which components times component
// size would miss.
unsigned type_bit(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return scalar;
        case TINYGLTF_TYPE_VEC2: return vec2;
        case TINYGLTF_TYPE_VEC3: return vec3;
        case TINYGLTF_TYPE_VEC4: return vec4;
        case TINYGLTF_TYPE_MAT4: return mat4;
        default: return 0;
    }
}

std::string type_name(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return "SCALAR";
        case TINYGLTF_TYPE_VEC2: return "VEC2";
        case TINYGLTF_TYPE_VEC3: return "VEC3";
        case TINYGLTF_TYPE_VEC4: return "VEC4";
        case TINYGLTF_TYPE_MAT2: return "MAT2";
        case TINYGLTF_TYPE_MAT3: return "MAT3";
        case TINYGLTF_TYPE_MAT4: return "MAT4";
        default: return std::to_string(type);
    }
}

// Lists the accepted types for a message in table order, so vec3 | vec4 gives "VEC3 or VEC4".
std::string allowed_types(unsigned mask) {
    static const std::pair<unsigned, const char*> names[] = {
        {scalar, "SCALAR"}, {vec2, "VEC2"}, {vec3, "VEC3"}, {vec4, "VEC4"}, {mat4, "MAT4"}};
    std::string s;
    for (auto [bit, name] : names)
        if (mask & bit) s += (s.empty() ? "" : " or ") + std::string(name);
    return s;
}

// The normalized_ints flag has no row here and so leaves no trace in the text: f32 | u8 |
// normalized_ints gives "UNSIGNED_BYTE or FLOAT".
std::string allowed_components(unsigned mask) {
    static const std::pair<unsigned, const char*> names[] = {
        {i8, "BYTE"}, {u8, "UNSIGNED_BYTE"}, {i16, "SHORT"}, {u16, "UNSIGNED_SHORT"}, {u32, "UNSIGNED_INT"},
        {f32, "FLOAT"}};
    std::string s;
    for (auto [bit, name] : names)
        if (mask & bit) s += (s.empty() ? "" : " or ") + std::string(name);
    return s;
}

// The end is exclusive: 12 bytes read from offset 4 print as "4..16".
std::string byte_range(std::uint64_t begin, std::uint64_t end) {
    return std::to_string(begin) + ".." + std::to_string(end);
}

}  // namespace

// The three outputs are written only on success. byte_stride is passed on as stored, where 0 means
// tightly packed; judging it against an element size is left to the caller, who knows that size.
bool open_buffer_view(load_context& ctx, int view, const std::string& who, const std::uint8_t*& data,
               std::size_t& length, std::size_t& byte_stride) {
    const auto& m = *ctx.model;
    if (view < 0 || static_cast<std::size_t>(view) >= m.bufferViews.size())
        return ctx.fail(who + " refers to buffer view " + std::to_string(view) + ", which does not exist (" +
                        std::to_string(m.bufferViews.size()) + " buffer views)");
    const tinygltf::BufferView& bv = m.bufferViews[static_cast<std::size_t>(view)];
    const std::string bv_name = "buffer view " + std::to_string(view);
    if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= m.buffers.size())
        return ctx.fail(bv_name + " refers to buffer " + std::to_string(bv.buffer) + ", which does not exist (" +
                        std::to_string(m.buffers.size()) + " buffers)");
    const auto& buffer = m.buffers[static_cast<std::size_t>(bv.buffer)].data;
    const std::uint64_t begin = bv.byteOffset, end = begin + std::uint64_t{bv.byteLength};
    // The offset is tested on its own because a huge byteOffset could wrap the sum and make end
    // look small. Ending exactly at the buffer's size is allowed.
    if (bv.byteOffset > buffer.size() || end > buffer.size())
        return ctx.fail(bv_name + " reads bytes " + byte_range(begin, end) + " past the end of buffer " +
                        std::to_string(bv.buffer) + " (" + std::to_string(buffer.size()) + " bytes)");
    data = buffer.data() + bv.byteOffset;
    length = bv.byteLength;
    byte_stride = bv.byteStride;
    return true;
}

namespace {

// Decodes one component at p, which needs no alignment because the wider types are copied out with
// memcpy. The bytes are taken in host order, which has to match glTF's little-endian data.
float to_float(const std::uint8_t* p, int type, bool normalized) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const float v = static_cast<float>(static_cast<std::int8_t>(*p));
            // Signed ranges have one more negative value than positive ones: -128 / 127 is about
            // -1.008, so it is clamped to -1. SHORT below does the same for -32768.
            return normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
            const float v = static_cast<float>(*p);
            return normalized ? v / 255.0f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            std::int16_t s;
            std::memcpy(&s, p, 2);
            return normalized ? std::max(static_cast<float>(s) / 32767.0f, -1.0f) : static_cast<float>(s);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t s;
            std::memcpy(&s, p, 2);
            return normalized ? static_cast<float>(s) / 65535.0f : static_cast<float>(s);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t u;
            std::memcpy(&u, p, 4);
            // The division runs in double because a float cannot hold 4294967295 exactly; the
            // result is rounded to float once, at the end.
            return normalized ? static_cast<float>(static_cast<double>(u) / 4294967295.0) : static_cast<float>(u);
        }
        default: return 0.0f;
    }
}

// Reads the three unsigned types without conversion, so 32-bit indices keep every bit, which a
// trip through float would lose above 2^24. Other types give 0, so callers must have restricted
// the type beforehand.
std::uint32_t to_uint(const std::uint8_t* p, int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t s;
            std::memcpy(&s, p, 2);
            return s;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t u;
            std::memcpy(&u, p, 4);
            return u;
        }
        default: return 0;
    }
}

// Replaces the view's data with a packed copy in which the sparse entries are substituted. elem is
// the element size in bytes. out must already hold its count and, if the accessor has a buffer
// view, its data and stride.
bool apply_sparse(load_context& ctx, const tinygltf::Accessor& acc, const std::string& who, std::size_t elem,
                  accessor_view& out) {
    const auto& sp = acc.sparse;
    if (sp.count < 1 || static_cast<std::size_t>(sp.count) > out.count)
        return ctx.fail(who + " has " + std::to_string(sp.count) + " sparse entries for " + std::to_string(out.count) +
                        " elements");
    const auto n = static_cast<std::size_t>(sp.count);
    // The copy is a further allocation besides the amount open_accessor has already passed to
    // spend, so it is accounted for before it is made.
    if (!ctx.spend(out.count * elem, who)) return false;
    // The zero fill is the base for an accessor without a buffer view. Otherwise the loop below
    // overwrites it, squeezing out any gaps between interleaved elements.
    out.dense.assign(out.count * elem, 0);
    if (out.data)
        for (std::size_t i = 0; i < out.count; ++i) std::memcpy(&out.dense[i * elem], out.data + i * out.stride, elem);

    const int index_size = component_size(sp.indices.componentType);
    // This test comes before index_size is used, since a type outside these three would either
    // have size 0 or be read by to_uint as 0.
    if (sp.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        sp.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        sp.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        return ctx.fail(who + " has sparse indices of component type " + component_name(sp.indices.componentType) +
                        ", expected UNSIGNED_BYTE, UNSIGNED_SHORT or UNSIGNED_INT");
    const std::uint8_t *idata = nullptr, *vdata = nullptr;
    std::size_t ilen = 0, vlen = 0, unused_stride = 0;
    // Both strides are ignored: sparse indices and values are read as packed arrays, one after
    // another from their byte offsets.
    if (!open_buffer_view(ctx, sp.indices.bufferView, who + " sparse indices", idata, ilen, unused_stride)) return false;
    if (!open_buffer_view(ctx, sp.values.bufferView, who + " sparse values", vdata, vlen, unused_stride)) return false;
    const std::uint64_t ibegin = static_cast<std::uint64_t>(sp.indices.byteOffset);
    const std::uint64_t iend = ibegin + n * static_cast<std::uint64_t>(index_size);
    // A negative offset turns into a huge number in the unsigned cast above, so the signed
    // original is tested as well. With 5 UNSIGNED_SHORT indices at offset 8, iend is 8 + 5 * 2 =
    // 18.
    if (sp.indices.byteOffset < 0 || iend > ilen)
        return ctx.fail(who + " sparse indices read bytes " + byte_range(ibegin, iend) + " past the end of buffer view " +
                        std::to_string(sp.indices.bufferView) + " (" + std::to_string(ilen) + " bytes)");
    const std::uint64_t vbegin = static_cast<std::uint64_t>(sp.values.byteOffset);
    const std::uint64_t vend = vbegin + n * elem;
    if (sp.values.byteOffset < 0 || vend > vlen)
        return ctx.fail(who + " sparse values read bytes " + byte_range(vbegin, vend) + " past the end of buffer view " +
                        std::to_string(sp.values.bufferView) + " (" + std::to_string(vlen) + " bytes)");
    idata += ibegin;
    vdata += vbegin;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t target = to_uint(idata + k * static_cast<std::size_t>(index_size), sp.indices.componentType);
        // The index comes from the file and decides where memcpy writes, so it is checked before
        // each copy. Entries are applied in order; if two name the same element, the later value
        // stays.
        if (target >= out.count)
            return ctx.fail(who + " sparse entry " + std::to_string(k) + " replaces element " + std::to_string(target) +
                            ", not below the count " + std::to_string(out.count));
        std::memcpy(&out.dense[target * elem], vdata + k * elem, elem);
    }
    // data now points into the view's own dense vector. A plain copy of the view would still point
    // at the original's storage, so pass it by reference.
    out.data = out.dense.data();
    out.stride = elem;
    return true;
}

}  // namespace

// Needs i < count and room for `components` floats in out; neither is checked here. Null data is
// the all-zero accessor and is answered without touching memory.
void accessor_view::read(std::size_t i, float* out) const {
    if (!data) {
        std::fill(out, out + components, 0.0f);
        return;
    }
    const std::uint8_t* p = data + i * stride;
    const int size = component_size(component_type);
    for (int c = 0; c < components; ++c) out[c] = to_float(p + c * size, component_type, normalized);
}

// Ignores `normalized` and returns the raw integer. The index i and the component must be in
// range.
std::uint32_t accessor_view::read_uint(std::size_t i, int component) const {
    if (!data) return 0;
    return to_uint(data + i * stride + component * component_size(component_type), component_type);
}

// The order of checks matters: type and component type first, so the sizes derived from them are
// not 0, then the count, then the byte ranges. On failure out may be partly filled and must not be
// read.
bool open_accessor(load_context& ctx, int index, const std::string& what, const accessor_rule& rule,
                   accessor_view& out) {
    const auto& m = *ctx.model;
    const std::string who = "accessor " + std::to_string(index) + " (" + what + ")";
    if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size())
        return ctx.fail(who + " does not exist (" + std::to_string(m.accessors.size()) + " accessors)");
    const tinygltf::Accessor& acc = m.accessors[static_cast<std::size_t>(index)];

    // type_bit yields a single bit or 0, so one AND covers both a type the rule leaves out and one
    // the reader does not support.
    if (!(type_bit(acc.type) & rule.types))
        return ctx.fail(who + " has type " + type_name(acc.type) + ", expected " + allowed_types(rule.types));
    if (!(component_bit(acc.componentType) & rule.components))
        return ctx.fail(who + " has component type " + component_name(acc.componentType) + ", expected " +
                        allowed_components(rule.components));
    // Floats are exempt, as the flag has no meaning for them. Without this test a raw byte of 200
    // would come through as 200.0 instead of about 0.78.
    if ((rule.components & normalized_ints) && acc.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !acc.normalized)
        return ctx.fail(who + " has integer components that are not marked normalized");
    // An empty accessor is refused, so the `out.count - 1` below cannot wrap and callers always
    // receive at least one element.
    if (acc.count < 1) return ctx.fail(who + " has count 0");
    if (acc.count > max_count) return ctx.fail(who + " has count " + std::to_string(acc.count) + ", more than the loader reads");

    // Resetting first keeps a reused view from carrying over an earlier accessor's data pointer or
    // dense bytes.
    out = accessor_view{};
    out.index = index;
    out.count = acc.count;
    out.components = type_components(acc.type);
    out.component_type = acc.componentType;
    out.normalized = acc.normalized;
    const std::size_t elem = static_cast<std::size_t>(component_size(acc.componentType)) * out.components;
    // The amount is the decoded size as floats, whatever the stored type: 1000 VEC3 elements count
    // as 12000 bytes, even if stored as bytes. It also covers an accessor with no stored data,
    // whose count is not limited by a buffer's size.
    if (!ctx.spend(out.count * static_cast<std::size_t>(out.components) * sizeof(float), who)) return false;

    if (acc.bufferView >= 0) {
        const std::uint8_t* view = nullptr;
        std::size_t length = 0, byte_stride = 0;
        if (!open_buffer_view(ctx, acc.bufferView, who, view, length, byte_stride)) return false;
        // A non-zero stride below the element size would make neighbouring elements overlap.
        if (byte_stride != 0 && byte_stride < elem)
            return ctx.fail(who + " lies in buffer view " + std::to_string(acc.bufferView) + " whose byte stride " +
                            std::to_string(byte_stride) + " is less than its " + std::to_string(elem) + "-byte elements");
        out.stride = byte_stride != 0 ? byte_stride : elem;
        const std::uint64_t begin = acc.byteOffset;
        // The last element needs just its own bytes, not a full stride, because interleaved data
        // may end right after it. Three 12-byte elements with stride 16 at offset 4 end at 4 + 16
        // * 2 + 12 = 48.
        const std::uint64_t end = begin + std::uint64_t{out.stride} * (out.count - 1) + elem;
        if (acc.byteOffset > length || end > length)
            return ctx.fail(who + " reads bytes " + byte_range(begin, end) + " past the end of buffer view " +
                            std::to_string(acc.bufferView) + " (" + std::to_string(length) + " bytes)");
        out.data = view + acc.byteOffset;
    } else if (!acc.sparse.isSparse) {
        // No data at all: glTF reads that as zeros. Only sensible for small things.
        out.data = nullptr;
        out.stride = elem;
    }
    // Comes last because it copies from the data and stride set above. Without a buffer view data
    // is still null here and the base is zeros.
    if (acc.sparse.isSparse && !apply_sparse(ctx, acc, who, elem, out)) return false;
    return true;
}

// Flattens the accessor to count * components floats, element after element. The finite check runs
// on decoded values, and a fault part-way leaves out partly filled.
bool read_floats(load_context& ctx, int index, const std::string& what, const accessor_rule& rule,
                 std::vector<float>& out, int& components) {
    accessor_view view;
    if (!open_accessor(ctx, index, what, rule, view)) return false;
    components = view.components;
    out.resize(view.count * static_cast<std::size_t>(view.components));
    for (std::size_t i = 0; i < view.count; ++i) {
        float* e = &out[i * static_cast<std::size_t>(view.components)];
        view.read(i, e);
        for (int c = 0; c < view.components; ++c)
            if (!std::isfinite(e[c]))
                return ctx.fail("accessor " + std::to_string(index) + " (" + what + ") has a non-finite value in element " +
                                std::to_string(i));
    }
    return true;
}

// Accepts FLOAT VEC3 alone, so the three-float buffer below always matches the view's component
// count.
bool read_vec3(load_context& ctx, int index, const std::string& what, std::vector<glm::vec3>& out) {
    accessor_view view;
    if (!open_accessor(ctx, index, what, {vec3, f32}, view)) return false;
    out.resize(view.count);
    for (std::size_t i = 0; i < view.count; ++i) {
        float e[3];
        view.read(i, e);
        if (!std::isfinite(e[0]) || !std::isfinite(e[1]) || !std::isfinite(e[2]))
            return ctx.fail("accessor " + std::to_string(index) + " (" + what + ") has a non-finite value in element " +
                            std::to_string(i));
        out[i] = {e[0], e[1], e[2]};
    }
    return true;
}

// The rule should admit unsigned types only, since read_uint turns the others into 0 without a
// fault. Components of one element stay together: element 2 of a VEC4 starts at out[8].
bool read_uints(load_context& ctx, int index, const std::string& what, const accessor_rule& rule,
                std::vector<std::uint32_t>& out) {
    accessor_view view;
    if (!open_accessor(ctx, index, what, rule, view)) return false;
    const auto n = static_cast<std::size_t>(view.components);
    out.resize(view.count * n);
    for (std::size_t i = 0; i < view.count; ++i)
        for (std::size_t c = 0; c < n; ++c) out[i * n + c] = view.read_uint(i, static_cast<int>(c));
    return true;
}

}  // namespace lumetta::gltf_internal
