// Animation clips: each channel's key times and values, checked and in scene space.
#include <algorithm>
#include <cmath>

#include "platform/model/gltf_accessor_reader.h"
#include "platform/model/gltf_readers.h"

namespace lumetta::gltf_internal {

namespace {

// Equal neighbouring times pass; only a step backwards is refused. read_floats has already refused
// NaN, which would slip through the comparison, and an empty accessor, so times holds at least one
// key on success.
bool read_times(load_context& ctx, int accessor, const std::string& who, std::vector<float>& times) {
    int comps = 0;
    if (!read_floats(ctx, accessor, who + " input", {scalar, f32}, times, comps)) return false;
    for (std::size_t k = 1; k < times.size(); ++k)
        if (times[k] < times[k - 1])
            return ctx.fail(who + " input key " + std::to_string(k) + " at " + number_text(times[k]) +
                            " s comes before key " + std::to_string(k - 1) + " at " + number_text(times[k - 1]) + " s");
    return true;
}

// The switch has no default, which lets a compiler warn if anim_path gains a value that is not
// handled here.
const char* path_name(anim_path p) {
    switch (p) {
        case anim_path::translation: return "translation";
        case anim_path::rotation: return "rotation";
        case anim_path::scale: return "scale";
        case anim_path::weights: return "weights";
    }
    return "";
}

// Fills ch from one glTF channel. out.nodes must already be filled with the same indices as the
// glTF nodes, and out.meshes with their target names. ch must be newly constructed: step is set to
// true for STEP but never back to false.
bool read_channel(load_context& ctx, const model_asset& out, const tinygltf::Animation& anim,
                  const tinygltf::AnimationChannel& src, const std::string& who, anim_channel& ch) {
    const auto& m = *ctx.model;
    if (src.sampler < 0 || static_cast<std::size_t>(src.sampler) >= anim.samplers.size())
        return ctx.fail(who + " uses sampler " + std::to_string(src.sampler) + ", which does not exist (" +
                        std::to_string(anim.samplers.size()) + " samplers)");
    // Covers negative indices as well, since the cast turns them into huge values; read_animations
    // skips those channels beforehand.
    if (static_cast<std::size_t>(src.target_node) >= m.nodes.size())
        return ctx.fail(who + " targets node " + std::to_string(src.target_node) + ", which does not exist (" +
                        std::to_string(m.nodes.size()) + " nodes)");
    ch.node = src.target_node;
    if (src.target_path == "translation") ch.path = anim_path::translation;
    else if (src.target_path == "rotation") ch.path = anim_path::rotation;
    else if (src.target_path == "scale") ch.path = anim_path::scale;
    else if (src.target_path == "weights") ch.path = anim_path::weights;
    else return ctx.fail(who + " has target path '" + src.target_path + "', expected translation, rotation, scale or weights");

    const model_node& node = out.nodes[static_cast<std::size_t>(ch.node)];
    const std::string cwho = who + " (" + label("node", ch.node, m.nodes[static_cast<std::size_t>(ch.node)].name) +
                             " " + path_name(ch.path) + ")";
    int per_key = 1;
    if (ch.path == anim_path::weights) {
        // The number of weights per key is taken from the mesh, not from the accessor, so the
        // output length can be checked against it below. A node without a mesh counts as 0 targets
        // and is refused.
        ch.target_count = node.mesh >= 0 ? static_cast<int>(out.meshes[static_cast<std::size_t>(node.mesh)].target_names.size()) : 0;
        if (ch.target_count == 0) return ctx.fail(cwho + " animates morph weights of a node without morph targets");
        per_key = ch.target_count;
    }

    const tinygltf::AnimationSampler& sampler = anim.samplers[static_cast<std::size_t>(src.sampler)];
    const std::string swho = who + " sampler " + std::to_string(src.sampler);
    // cubic matters only while unpacking the output. ch records just whether it steps, so a
    // CUBICSPLINE channel leaves here looking like a LINEAR one.
    bool cubic = false;
    if (sampler.interpolation == "STEP") ch.step = true;
    else if (sampler.interpolation == "CUBICSPLINE") cubic = true;
    else if (sampler.interpolation != "LINEAR")
        return ctx.fail(swho + " has interpolation '" + sampler.interpolation + "', expected LINEAR, STEP or CUBICSPLINE");

    if (!read_times(ctx, sampler.input, swho, ch.times)) return false;
    // Rotations and weights may be stored as normalized integers; translation and scale must be
    // floats. Weights are SCALAR, with the weights of one key lying one after another.
    const accessor_rule rule =
        ch.path == anim_path::rotation  ? accessor_rule{vec4, f32 | i8 | u8 | i16 | u16 | normalized_ints}
        : ch.path == anim_path::weights ? accessor_rule{scalar, f32 | i8 | u8 | i16 | u16 | normalized_ints}
                                        : accessor_rule{vec3, f32};
    std::vector<float> flat;
    int comps = 0;
    if (!read_floats(ctx, sampler.output, cwho + " output", rule, flat, comps)) return false;
    const std::size_t keys = ch.times.size();
    const std::size_t elements = flat.size() / static_cast<std::size_t>(comps);
    // For example, 4 keys on a mesh with 2 morph targets need 4 * 2 = 8 scalars, or 24 with
    // CUBICSPLINE. The exact match keeps the copies below inside flat.
    const std::size_t want = keys * static_cast<std::size_t>(per_key) * (cubic ? 3 : 1);
    if (elements != want)
        return ctx.fail(cwho + " has " + std::to_string(elements) + " output values for " + std::to_string(keys) +
                        " keys (expected " + std::to_string(want) + ")");

    // A cubic spline key is (in-tangent, value, out-tangent); only the value is kept.
    const std::size_t stride = static_cast<std::size_t>(per_key * comps) * (cubic ? 3 : 1);
    // Both are counted in floats. A cubic rotation has stride 12 and skip 4, so key 2's value
    // starts at flat[28]. For cubic weights with 2 targets, a key is 2 in-tangents, 2 values and 2
    // out-tangents: stride 6, skip 2.
    const std::size_t skip = cubic ? static_cast<std::size_t>(per_key * comps) : 0;
    if (ch.path == anim_path::weights) {
        // Weights go into their own array, per_key for each key, and keep the scale they have in
        // the file.
        ch.weights.resize(keys * static_cast<std::size_t>(per_key));
        for (std::size_t k = 0; k < keys; ++k)
            std::copy_n(&flat[k * stride + skip], per_key, &ch.weights[k * static_cast<std::size_t>(per_key)]);
        return true;
    }
    ch.values.resize(keys);
    for (std::size_t k = 0; k < keys; ++k) {
        const float* v = &flat[k * stride + skip];
        if (ch.path == anim_path::rotation) {
            // glm::quat's constructor takes w first, while glTF stores x, y, z, w. The result is
            // stored back in x, y, z, w order.
            const glm::quat q(v[3], v[0], v[1], v[2]);
            // Tested before normalizing, as a length near zero gives no usable direction to
            // normalize.
            if (glm::length(q) < 1e-6f)
                return ctx.fail(cwho + " output key " + std::to_string(k) + " is a zero quaternion");
            const glm::quat r = mirror_z(glm::normalize(q));
            ch.values[k] = {r.x, r.y, r.z, r.w};
        } else if (ch.path == anim_path::translation) {
            ch.values[k] = glm::vec4(mirror_z(glm::vec3(v[0], v[1], v[2])), 0.0f);
        } else {
            // Scale is stored as read, without mirror_z: a factor along an axis stays the same
            // when that axis is mirrored.
            ch.values[k] = {v[0], v[1], v[2], 0.0f};
        }
    }
    return true;
}

}  // namespace

// Needs out.nodes and out.meshes to be filled first, because read_channel looks up morph targets
// there. Clips keep the index of their glTF animation. The first faulty channel ends the load with
// false, leaving out.clips partly filled.
bool read_animations(load_context& ctx, model_asset& out) {
    const auto& m = *ctx.model;
    out.clips.resize(m.animations.size());
    for (std::size_t ai = 0; ai < m.animations.size(); ++ai) {
        const tinygltf::Animation& anim = m.animations[ai];
        anim_clip& clip = out.clips[ai];
        const std::string who = label("animation", static_cast<int>(ai), anim.name);
        // The fallback uses the animation's index, so an unnamed third animation becomes "clip_2".
        // Names are not checked for duplicates.
        clip.name = anim.name.empty() ? "clip_" + std::to_string(ai) : anim.name;
        for (std::size_t ci = 0; ci < anim.channels.size(); ++ci) {
            const tinygltf::AnimationChannel& src = anim.channels[ci];
            if (src.target_node < 0) continue;  // targets something other than a node (an extension's)
            anim_channel ch;
            if (!read_channel(ctx, out, anim, src, who + " channel " + std::to_string(ci), ch)) return false;
            // Times are in ascending order and never empty after read_channel, so back() is the
            // channel's last key. Channels ending at 1.2 s and 2.0 s give a clip of 2.0 s.
            clip.duration_s = std::max(clip.duration_s, ch.times.back());
            clip.channels.push_back(std::move(ch));
        }
    }
    return true;
}

}  // namespace lumetta::gltf_internal
