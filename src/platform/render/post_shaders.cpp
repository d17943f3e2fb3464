#include "platform/render/post_shaders.h"

namespace lumetta::post_shaders {

// Values that are the same for every pixel of a draw reach the fragment stages as flat inputs
// ("flat in TYPE v_NAME;", forwarded from the uniform u_NAME by the vertex stage), not as uniforms:
// the CPU rasteriser loads a uniform anew for every few pixels at ~20 instructions a component,
// which made up a fifth of the final pass's work, where a flat input is the same value for less.
//
// Every texture the passes read has a single level, except the gather's source, so they read at an
// explicit level 0: the same texels, and the CPU rasteriser is spared working out a level from
// derivatives for every read. A texel fetch costs more there than a read through the nearest
// sampler at the texel's centre, so the passes that want exact texels read them that way.

// The one triangle covering the viewport, from the vertex id alone; `fullscreen_vs` adds the
// forwarding of the fragment stage's per-draw values to it.
const char* const fullscreen_vs_main = R"(
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
)";

std::string fullscreen_vs(std::string_view fragment) {
    std::string declarations = "out vec2 v_uv;\n", copies;
    constexpr std::string_view flat_in = "flat in ";
    for (std::size_t at = fragment.find(flat_in); at != std::string_view::npos; at = fragment.find(flat_in, at + 1)) {
        if (at > 0 && fragment[at - 1] != '\n') continue;
        // "flat in TYPE v_NAME;": the uniform u_NAME, set by the chain, reaches it unchanged.
        const std::size_t type_at = at + flat_in.size(), type_end = fragment.find(' ', type_at);
        const std::size_t name_end = fragment.find(';', type_end);
        const std::string type(fragment.substr(type_at, type_end - type_at));
        const std::string name(fragment.substr(type_end + 1, name_end - type_end - 1));
        const std::string uniform = "u_" + name.substr(2);
        declarations += "uniform " + type + " " + uniform + ";\nflat out " + type + " " + name + ";\n";
        copies += "    " + name + " = " + uniform + ";\n";
    }
    return declarations + "void main() {" + fullscreen_vs_main + copies + "}\n";
}

// Shared by the passes: lens, depth-of-field blending, bloom threshold.
const char* const common_glsl = R"(
flat in vec3 v_lens;
flat in vec2 v_threshold;
// The lens as blur radius = x + y depth (half-res px), and the largest radius.
// Signed blur radius in half-resolution pixels from the stored depth: negative in front of the focus.
float blur_radius(float d) { return clamp(v_lens.x + v_lens.y * d, -v_lens.z, v_lens.z); }
// How much of the blurred image replaces the sharp one where the far field is blurred by `radius`
// and the near field covers `near_alpha`. The half-resolution image itself is about a pixel of
// blur, so it fades in between half a pixel and two pixels of radius at full resolution.
float blur_weight(float radius) { return smoothstep(0.25, 1.0, radius); }
float dof_alpha(float radius, float near_alpha) {
    float far_alpha = blur_weight(radius);
    return far_alpha + near_alpha - far_alpha * near_alpha;
}
vec3 finite(vec3 c) {
    // A single bad pixel would otherwise spread over the whole bloom.
    return clamp(mix(c, vec3(0.0), bvec3(isnan(c.r) || isinf(c.r), isnan(c.g) || isinf(c.g),
                                         isnan(c.b) || isinf(c.b))), 0.0, 65000.0);
}
vec3 above_threshold(vec3 c) {
    float t = v_threshold.x, knee = v_threshold.y;  // the bloom threshold (linear), its knee
    float brightness = max(c.r, max(c.g, c.b));
    float soft = clamp(brightness - t + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee + 1e-5);
    return c * (max(brightness - t, soft) / max(brightness, 1e-5));
}
// Bloom's first level at half resolution from the full-resolution scene colour, without depth of
// field: one bilinear tap at the corner of four scene pixels averages them, then the threshold.
vec3 bloom_first_level(sampler2D color, vec2 uv) { return above_threshold(finite(textureLod(color, uv, 0.0).rgb)); }
)";

// Half resolution colour (2x2 average) with the stronger blur radius of two diagonal depths of the
// four in alpha: the diagonal meets both rows and both columns, so no depth edge slips through.
const char* const dof_prefilter_fs = R"(
uniform sampler2D u_color;
uniform sampler2D u_depth;
in vec2 v_uv;
out vec4 o_color;
void main() {
    // Depth through its nearest sampler at texel centres: the texels a fetch would read, for less
    // on the CPU rasteriser. The clamp to the edge keeps the second on the last texel of an odd size.
    vec2 texel = 1.0 / vec2(textureSize(u_depth, 0));
    vec2 base = floor(gl_FragCoord.xy) * 2.0;
    float r0 = blur_radius(textureLod(u_depth, (base + 0.5) * texel, 0.0).r);
    float r1 = blur_radius(textureLod(u_depth, (base + 1.5) * texel, 0.0).r);
    float r = abs(r1) > abs(r0) ? r1 : r0;
    vec3 c = textureLod(u_color, (base + 1.0) * texel, 0.0).rgb;
    o_color = vec4(finite(c), r);
}
)";

// The largest near-field radius per tile and its neighbour tiles, in two separable passes (rows,
// then columns), so blur from a near object reaches over the sharper pixels beside it. Two thin
// passes keep the work spread over threads where one pass over tiny tiles would not.
const char* const dof_near_fs = R"(
uniform sampler2D u_src;
flat in int v_tile;
out vec4 o_color;
void main() {
    // Texels read through the nearest sampler at their centres: the same texels as fetches, and
    // cheaper than fetches on the CPU rasteriser (a fifth off these two passes).
    ivec2 size = textureSize(u_src, 0);
    vec2 texel = 1.0 / vec2(size);
    ivec2 p = ivec2(gl_FragCoord.xy);
    float r = 0.0;
#ifdef ROWS
    int lo = max((p.x - 1) * v_tile, 0), hi = min((p.x + 2) * v_tile, size.x);
    float v = gl_FragCoord.y * texel.y;
    for (int x = lo; x < hi; ++x) r = max(r, -textureLod(u_src, vec2((float(x) + 0.5) * texel.x, v), 0.0).a);
#else
    int lo = max((p.y - 1) * v_tile, 0), hi = min((p.y + 2) * v_tile, size.y);
    float u = gl_FragCoord.x * texel.x;
    for (int y = lo; y < hi; ++y) r = max(r, textureLod(u_src, vec2(u, (float(y) + 0.5) * texel.y), 0.0).r);
#endif
    o_color = vec4(r, 0.0, 0.0, 1.0);
}
)";

// Gather with a disc kernel scaled to the pixel's reach. The far field takes only samples whose
// own blur reaches this pixel and is no larger than this pixel's, so a sharp subject never smears
// over the background behind it; the near field takes every near sample that reaches, and its
// coverage becomes alpha. With bloom on, the same pass also writes bloom's first level from the
// blurred picture, saving a pass.
const char* const dof_gather_fs = R"(
uniform sampler2D u_src;
uniform sampler2D u_near;
uniform sampler2D u_src_texel;     // the same source through the nearest sampler, for its own texel
flat in int v_tile;
// Unit disc offset and distance from the centre of each tap (the centre, then a ring), and the
// source texel's size in units of the radius, written into the source as constants: the same for
// every draw, and a constant costs nothing to read.
const vec3 kernel[DOF_TAPS] = DOF_KERNEL;
flat in float v_max_lod;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
#ifdef BLOOM_OUT
layout(location = 1) out vec4 o_bloom;
#endif
void main() {
    vec2 texel = 1.0 / vec2(textureSize(u_src, 0));
    vec4 s0 = textureLod(u_src_texel, v_uv, 0.0);
    // The tile's texel through the nearest sampler at its centre (cheaper than a fetch here).
    vec2 tile = (floor(floor(gl_FragCoord.xy) / float(v_tile)) + 0.5) / vec2(textureSize(u_near, 0));
    float reach = max(abs(s0.a), textureLod(u_near, tile, 0.0).r);
    vec4 result = vec4(s0.rgb, 0.0);
    if (reach >= 0.25) {
        float lod = clamp(log2(reach * DOF_TEXEL_OF_RADIUS), 0.0, v_max_lod);
        vec4 far_sum = vec4(0.0);
        vec4 near_sum = vec4(0.0);
        vec2 step = reach * texel;
        // A tap counts fully when its blur reaches past its distance by a pixel: 1 - distance,
        // the same for every tap of the ring, so it is worked out once.
        float ring_edge = 1.0 - kernel[1].z * reach;
        for (int i = 0; i < DOF_TAPS; ++i) {
            float edge = i == 0 ? 1.0 : ring_edge;
            vec4 s = textureLod(u_src, v_uv + kernel[i].xy * step, lod);
            float far_w = clamp(max(min(s0.a, s.a), 0.0) + edge, 0.0, 1.0);
            float near_w = clamp(edge - s.a, 0.0, 1.0) * blur_weight(-s.a);
            far_sum += vec4(s.rgb, 1.0) * far_w;
            near_sum += vec4(s.rgb, 1.0) * near_w;
        }
        vec3 far_c = far_sum.rgb / max(far_sum.a, 1e-4);
        vec3 near_c = near_sum.rgb / max(near_sum.a, 1e-4);
        float near_alpha = clamp(near_sum.a * (2.0 / float(DOF_TAPS)), 0.0, 1.0);
        result = vec4(mix(far_c, near_c, near_alpha), near_alpha);
    }
    o_color = result;
#ifdef BLOOM_OUT
    o_bloom = vec4(above_threshold(mix(s0.rgb, result.rgb, dof_alpha(s0.a, result.a))), 1.0);
#endif
}
)";

// First bloom level at half resolution, when there is no depth of field to produce it.
const char* const bloom_prefilter_fs = R"(
uniform sampler2D u_color;
in vec2 v_uv;
out vec4 o_color;
void main() {
    o_color = vec4(bloom_first_level(u_color, v_uv), 1.0);
}
)";

// Next level down: a 4x4 box in four bilinear taps.
const char* const bloom_down_fs = R"(
uniform sampler2D u_src;
in vec2 v_uv;
out vec4 o_color;
void main() {
    vec2 texel = 1.0 / vec2(textureSize(u_src, 0));
    vec3 sum = textureLod(u_src, v_uv + texel * vec2(-1.0, -1.0), 0.0).rgb;
    sum += textureLod(u_src, v_uv + texel * vec2(1.0, -1.0), 0.0).rgb;
    sum += textureLod(u_src, v_uv + texel * vec2(-1.0, 1.0), 0.0).rgb;
    sum += textureLod(u_src, v_uv + texel * vec2(1.0, 1.0), 0.0).rgb;
    o_color = vec4(sum * 0.25, 1.0);
}
)";

// One level up: this level's own light blended with the coarser result, which four bilinear taps
// half a texel off its centre upsample into a smooth tent; the blend (from scatter) sets how far
// the light spreads. The last step (LAST), up to the first level, reads the coarser result with
// one bilinear tap; without depth of field (FROM_COLOR) it works the first level out again from
// the scene colour, so that it can write over that level's target instead of needing one more.
const char* const bloom_up_fs = R"(
#ifdef FROM_COLOR
uniform sampler2D u_color;
#else
uniform sampler2D u_fine;
#endif
uniform sampler2D u_coarse;
flat in float v_blend;
in vec2 v_uv;
out vec4 o_color;
void main() {
#ifdef LAST
    vec3 c = textureLod(u_coarse, v_uv, 0.0).rgb;
#else
    vec2 t = 0.5 / vec2(textureSize(u_coarse, 0));
    vec3 c = (textureLod(u_coarse, v_uv + vec2(-t.x, -t.y), 0.0).rgb + textureLod(u_coarse, v_uv + vec2(t.x, -t.y), 0.0).rgb +
              textureLod(u_coarse, v_uv + vec2(-t.x, t.y), 0.0).rgb + textureLod(u_coarse, v_uv + vec2(t.x, t.y), 0.0).rgb) * 0.25;
#endif
#ifdef FROM_COLOR
    vec3 fine = bloom_first_level(u_color, v_uv);
#else
    vec3 fine = textureLod(u_fine, v_uv, 0.0).rgb;
#endif
    o_color = vec4(mix(fine, c, v_blend), 1.0);
}
)";

// Everything at full resolution in one pass: depth-of-field composite, bloom, the colour pass,
// vignette, sRGB encoding with a little dither against banding.
const char* const final_fs = R"(
uniform sampler2D u_color;
#ifdef DOF
uniform sampler2D u_depth;
uniform sampler2D u_dof;
#endif
#ifdef BLOOM
uniform sampler2D u_bloom_image;  // the whole pyramid at half resolution
flat in vec3 v_bloom;             // intensity x tint
#endif
#ifdef ADJUST
flat in vec3 v_adjust;        // exposure scale, contrast slope, saturation scale
#endif
#ifdef BALANCE
flat in mat3 v_white;
#endif
#ifdef VIGNETTE
flat in vec3 v_vignette;      // intensity x 3, smoothness x 5, aspect
#endif
in vec2 v_uv;
out vec4 o_color;

vec3 tone_map(vec3 c) {
    const float start = 0.8 - 0.04;
    const float desaturation = 0.15;
    c = max(c, vec3(0.0));
    float lo = min(c.r, min(c.g, c.b));
    float offset = lo < 0.08 ? lo - 6.25 * lo * lo : 0.04;
    c -= offset;
    float peak = max(c.r, max(c.g, c.b));
    if (peak < start) return c;
    const float d = 1.0 - start;
    float new_peak = 1.0 - d * d / (peak + d - start);
    c *= new_peak / peak;
    float g = 1.0 - 1.0 / (desaturation * (peak - new_peak) + 1.0);
    return mix(c, vec3(new_peak), g);
}

// The sRGB curve from square roots, within 0.03 of a code value of the exact power: three square
// roots cost far less than a power on a CPU rasteriser.
vec3 linear_to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 hi = 0.6456959 * s1 + 0.7084425 * s2 - 0.3353698 * s3 - 0.0188064 * c;
    return mix(hi, c * 12.92, lessThanEqual(c, vec3(0.0031308)));
}

void main() {
    vec3 c = textureLod(u_color, v_uv, 0.0).rgb;
#ifdef DOF
    vec4 dof = textureLod(u_dof, v_uv, 0.0);
    c = mix(c, dof.rgb, dof_alpha(blur_radius(textureLod(u_depth, v_uv, 0.0).r), dof.a));
#endif
#ifdef BLOOM
    c += textureLod(u_bloom_image, v_uv, 0.0).rgb * v_bloom;
#endif
#ifdef BALANCE
    c = v_white * c;  // the exposure is folded into the matrix when both apply
#elif defined(ADJUST)
    c *= v_adjust.x;
#endif
#ifdef CONTRAST
    // mid grey x (c / mid grey)^slope, the mid-grey terms gathered into one offset in log2 space
    const float log2_mid_grey = -2.4739312;  // log2(0.18)
    c = exp2(log2(max(c, vec3(1.0 / 1048576.0))) * v_adjust.y + (1.0 - v_adjust.y) * log2_mid_grey);
#endif
#ifdef ADJUST
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = max(vec3(luma) + v_adjust.z * (c - vec3(luma)), vec3(0.0));
#endif
    c = tone_map(c);
#ifdef VIGNETTE
    vec2 dist = abs(v_uv - 0.5) * v_vignette.x;
    dist.x *= v_vignette.z;
    c *= pow(clamp(1.0 - dot(dist, dist), 0.0, 1.0), v_vignette.y);
#endif
    vec3 encoded = linear_to_srgb(c);
    // Interleaved gradient noise: half a code value either way, fixed per pixel so photos repeat.
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    o_color = vec4(encoded + (n - 0.5) / 255.0, 1.0);
}
)";

}  // namespace lumetta::post_shaders
