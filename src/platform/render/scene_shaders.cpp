/*
 * Keeps the GLSL text for lit, unlit, depth-only and wide-line drawing as strings to be joined and
 * compiled at run time. In the lit program mesh_vertex passes on world position, normal and uv;
 * the fragment main makes one surface of them, and shade_lights hands it to shade_light for each
 * light, which weighs the light by shadow_factor when it has a shadow mode. Ambient and emissive
 * light are added last. The lit text only declares shade_lights and forward_lights, so the joined
 * source must define them to link. scene_block_glsl has to precede lit_fragment, whose main reads
 * u_ambient.
 */
#include "platform/render/scene_shaders.h"

namespace lumetta::scene_shaders {

// Everything here is built from vec4 and mat4, so std140 adds no padding: a light_data takes 10
// vec4, 160 bytes, with face_centres at byte 112. In the block the lights start at byte 32, the
// matrices at 32 + 16 * 160 = 2592 and the rectangles at 2592 + 48 * 64 = 5664, which makes 6432
// bytes, within the 16384 that GL guarantees for a block. The buffer bound to it must follow these
// offsets, and a changed array length moves whatever comes after it. The block has no instance
// name, so shaders read its members as globals.
const char* const scene_block_glsl = R"(
struct light_data {
    vec4 position_range;
    vec4 direction_type;
    vec4 color;
    vec4 spot_shadow;
    vec4 shadow_params;
    vec4 face_projection;
    vec4 face_half_size;
    vec4 face_centres[3];
};
layout(std140) uniform scene_block {
    vec4 u_ambient;
    vec4 u_atlas_texel;
    light_data u_lights[16];
    mat4 u_shadow_matrices[48];
    vec4 u_shadow_rects[48];
};
)";

// The values that are the same for a whole draw stay uniforms. The CPU rasteriser loads a uniform
// anew for every few pixels (~20 instructions a component), and a flat input costs next to
// nothing a pixel, but it keeps three coefficients of each input for every triangle it bins: the
// figure's draws as flat inputs held 4 MB more at the studio's peaks, and neither the frame nor
// the photo was faster for it (they wait on the rasteriser's tiles, not on these loads).
const char* const mesh_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
#ifdef LIT
void forward_lights();  // the light set's own values (lit_variant_source.h)
#endif
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = u_normal_matrix * a_normal;
    v_uv = a_uv;
#ifdef LIT
    forward_lights();
#endif
    gl_Position = u_view_proj * world;
}
)";

// Specialised per frame's light set: shade_lights() (lit_variant_source.h) calls shade_light once per
// light with its type and shadow mode as literals, so the compiler folds every per-light branch
// away. On llvmpipe a branch costs what both its sides cost, and a loop one more turn than it
// takes; only code that is not there is free.
const char* const lit_fragment = R"(
// Four taps on a disc, each a hardware-filtered 2 x 2 comparison, so sixteen texels in all: two
// radii whose mean square is a uniform disc's, opposite pairs so the kernel stays centred on the
// pixel; the per-pixel turn spreads them over the whole disc.
const vec2 disc[4] = vec2[4](vec2(0.5000, 0.0000), vec2(0.0000, 0.8660), vec2(-0.5000, 0.0000), vec2(0.0000, -0.8660));
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
uniform vec4 u_base_color;
uniform vec4 u_material;  // x metallic, y roughness
uniform vec3 u_emissive;
uniform vec3 u_camera_pos;
// Where the bound target's bottom-left pixel sits in the whole picture (a band of a photo).
uniform vec2 u_pixel_origin;
out vec4 frag;

uniform sampler2D u_base_map;
uniform sampler2DShadow u_shadow_atlas;

// One light's values as shade_light reads them, from flat inputs or from the block (which, for
// each, lit_variant_source decides); a field the light's type and mode do not read is zero.
struct light_in {
    vec3 position;
    float range;
    vec3 direction;  // where the light travels
    vec3 color;      // linear, times intensity
    vec2 cone;       // spot: cos(outer/2), 1 / (cos(inner/2) - cos(outer/2))
    float strength;  // shadowed: the shadow's strength, texel scale
    float texel;
    vec2 radius;     // soft: the disc's radius in atlas uv
    mat4 matrix;     // shadowed spot and directional: the view's matrix and rectangle
    vec4 rect;
    vec4 face_projection;  // shadowed point: its six views (light_block.h)
    vec2 face_half_size;
    vec4 face_centres[3];
};

const float PI = 3.14159265;
const int SPOT = 0;
const int DIRECTIONAL = 1;
const int POINT = 2;
const int HARD = 1;
const int SOFT = 2;

struct surface {
    vec3 P, N, V;
    vec3 diffuse, f0;
    float a, nv;
    mat2 turn;  // per-pixel turn of the soft-shadow disc
    vec3 dPdx, dPdy;  // screen derivatives of P, for the soft shadows' receiver plane
};

// A point light's face, picked per pixel by the major axis (+x -x +y -y +z -z as the atlas holds
// them), and where its view is in the atlas.
struct face_pick {
    bool x_major, y_major;
    float sign;
    vec2 centre;
};

// A view of `v` (w 1: a point, 0: a direction) in clip space of the light's shadow map. A point
// light's face is worked out from the few numbers its six views share (light_block.h) in the
// face's axes, across, up and along, rather than read as a matrix of its own: that would be a
// look-up per pixel (the face varies across pixels), many times the arithmetic's cost here.
vec4 shadow_view(light_in l, const int type, face_pick f, vec3 v, float w) {
    if (type != POINT) return l.matrix * vec4(v, w);
    vec3 d = v - l.position * w;
    float across = f.x_major ? -f.sign * d.z : f.y_major ? -f.sign * d.x : f.sign * d.x;
    float up = f.y_major ? d.z : d.y;
    float along = f.sign * (f.x_major ? d.x : f.y_major ? d.y : d.z);
    vec4 k = l.face_projection;
    return vec4(k.x * across + f.centre.x * along, k.y * up + f.centre.y * along, k.z * along + k.w * w, along);
}

float shadow_factor(light_in l, const int type, const int mode, surface s, vec3 L) {
    vec3 to_p = s.P - l.position;
    float dist = 1.0;
    face_pick f = face_pick(false, false, 1.0, vec2(0.0));
    vec4 rect = l.rect;
    if (type == POINT) {
        vec3 a = abs(to_p);
        f.x_major = a.x >= a.y && a.x >= a.z;
        f.y_major = !f.x_major && a.y >= a.z;
        float axis = f.x_major ? to_p.x : f.y_major ? to_p.y : to_p.z;
        bool positive = axis > 0.0;
        f.sign = positive ? 1.0 : -1.0;
        f.centre = f.x_major ? (positive ? l.face_centres[0].xy : l.face_centres[0].zw)
                 : f.y_major ? (positive ? l.face_centres[1].xy : l.face_centres[1].zw)
                             : (positive ? l.face_centres[2].xy : l.face_centres[2].zw);
        rect = vec4(f.centre - l.face_half_size, f.centre + l.face_half_size);
        dist = abs(axis);
    } else if (type == SPOT) {
        dist = max(dot(to_p, l.direction), 1e-3);
    }
    // Normal offset: push the look-up point off the surface by about a texel's footprint, more at
    // grazing light, which removes acne without moving the shadow away from its caster.
    float texel_world = l.texel * dist;
    float ndl = clamp(dot(s.N, L), 0.0, 1.0);
    vec3 offset_p = s.P + s.N * (texel_world * (0.6 + 1.4 * (1.0 - ndl)));
    vec4 c = shadow_view(l, type, f, offset_p, 1.0);
    vec3 p = c.xyz / c.w;
    float z = min(p.z, 1.0) - (type == DIRECTIONAL ? 0.0004 : 0.00002);
    float lit;
    if (mode == HARD) {
        lit = texture(u_shadow_atlas, vec3(clamp(p.xy, rect.xy, rect.zw), z));
    } else {
        // Receiver plane depth bias: the kernel's taps land beside the pixel, where a slanted
        // receiver lies nearer to or farther from the light; follow its plane, found from the
        // screen-space derivatives of the look-up point, so that the taps do not shade their own surface.
        // The screen derivatives of the world position go through this pixel's own view, so a
        // 2 x 2 pixel block that straddles two cube faces still gets one plane.
        vec4 cx = shadow_view(l, type, f, s.dPdx, 0.0), cy = shadow_view(l, type, f, s.dPdy, 0.0);
        vec3 dx = (cx.xyz - p * cx.w) / c.w, dy = (cy.xyz - p * cy.w) / c.w;
        float det = dx.x * dy.y - dx.y * dy.x;
        vec2 slope = abs(det) > 1e-12 ? vec2(dy.y * dx.z - dx.y * dy.z, dx.x * dy.z - dy.x * dx.z) / det : vec2(0.0);
        // Far beyond what real surfaces show (edges, face seams): no correction rather than a wrong one.
        vec2 radius = l.radius;
        float reach = dot(abs(slope), radius);
        slope = reach < 0.01 ? slope : vec2(0.0);
        lit = 0.0;
        for (int i = 0; i < 4; ++i) {
            vec2 offset = s.turn * (disc[i] * radius);
            lit += texture(u_shadow_atlas, vec3(clamp(p.xy + offset, rect.xy, rect.zw), z + dot(slope, offset)));
        }
        lit *= 0.25;
    }
    // Outside a directional light's fitted map nothing casts, and nothing does in front of a
    // spot or point light's near plane.
    bool outside = p.z <= 0.0;
    if (type == DIRECTIONAL) outside = outside || any(lessThan(p.xy, rect.xy)) || any(greaterThan(p.xy, rect.zw));
    return outside ? 1.0 : mix(1.0, lit, l.strength);
}

float d_ggx(float nh, float a) {
    float a2 = a * a;
    float d = nh * nh * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d);
}
float v_smith(float nv, float nl, float a) {
    float a2 = a * a;
    float gv = nl * sqrt(nv * nv * (1.0 - a2) + a2);
    float gl = nv * sqrt(nl * nl * (1.0 - a2) + a2);
    return 0.5 / max(gv + gl, 1e-5);
}
vec3 f_schlick(vec3 f0, float vh) {
    // vh can round to a hair above 1: the base stays in 0..1. The fifth power as products: pow
    // is a log and an exponential on the CPU rasteriser, per light and pixel.
    float x = clamp(1.0 - vh, 0.0, 1.0);
    float x2 = x * x;
    float f = x2 * x2 * x;
    return f0 + (1.0 - f0) * f;
}

vec3 shade_light(light_in l, const int type, const int mode, surface s) {
    vec3 L;
    float atten = 1.0;
    if (type == DIRECTIONAL) {
        L = -l.direction;
    } else {
        vec3 d = l.position - s.P;
        float dist = length(d);
        L = d / max(dist, 1e-5);
        // 1 / (1 + 25 (d/r)^2), windowed to reach exactly zero at the range without an edge.
        float f = dist / max(l.range, 1e-5);
        float f2 = f * f;
        float window = clamp(1.0 - f2 * f2, 0.0, 1.0);
        atten = window * window / (1.0 + 25.0 * f2);
        if (type == SPOT) {
            float t = clamp((dot(-L, l.direction) - l.cone.x) * l.cone.y, 0.0, 1.0);
            atten *= t * t * (3.0 - 2.0 * t);
        }
    }
    float nl = max(dot(s.N, L), 0.0);
    if (mode != 0) atten *= shadow_factor(l, type, mode, s, L);
    vec3 H = normalize(L + s.V);
    float nh = max(dot(s.N, H), 0.0);
    float vh = max(dot(s.V, H), 0.0);
    vec3 F = f_schlick(s.f0, vh);
    vec3 specular = F * (d_ggx(nh, s.a) * v_smith(s.nv, max(nl, 1e-4), s.a));
    // Punctual light convention: a white Lambert surface facing a light of intensity 1 shows
    // its albedo, so the diffuse term carries no 1/pi and the specular one is scaled by pi.
    return ((1.0 - F) * s.diffuse + PI * specular) * l.color * (atten * nl);
}

vec3 shade_lights(surface s);  // one shade_light per light of the set (lit_variant_source.h)

void main() {
    vec4 base = u_base_color * texture(u_base_map, v_uv);
    surface s;
    s.P = v_world;
    s.N = normalize(v_normal);
    if (!gl_FrontFacing) s.N = -s.N;  // double-sided materials light their back with its own normal
    s.V = normalize(u_camera_pos - v_world);
    float metallic = clamp(u_material.x, 0.0, 1.0);
    float roughness = clamp(u_material.y, 0.045, 1.0);
    s.a = roughness * roughness;
    s.f0 = mix(vec3(0.04), base.rgb, metallic);
    s.diffuse = base.rgb * (1.0 - metallic);
    s.nv = max(dot(s.N, s.V), 1e-4);
#ifdef ANY_SOFT
    // A per-pixel turn of the disc trades banding for fine grain that the eye averages. The grain
    // follows the picture's pixels, so a photo drawn in bands has the grain it has drawn whole.
    vec2 pixel = gl_FragCoord.xy + u_pixel_origin;
    float angle = 6.2831853 * fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715))));
    vec2 cs = vec2(cos(angle), sin(angle));
    s.turn = mat2(cs.x, cs.y, -cs.y, cs.x);
    s.dPdx = dFdx(v_world);
    s.dPdy = dFdy(v_world);
#else
    s.turn = mat2(1.0);
    s.dPdx = s.dPdy = vec3(0.0);
#endif

    vec3 color = shade_lights(s);

    // Ambient: a touch brighter from above so that shapes keep their form in flat light, and seen
    // as a uniform surround through the split-sum reflectance of the GGX lobe (an analytic fit),
    // so metals reflect it and nothing gains energy.
    float sky = 0.8 + 0.2 * s.N.y;
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * s.nv)) * r.x + r.y;
    vec2 env = vec2(-1.04, 1.04) * a004 + r.zw;
    vec3 env_spec = s.f0 * env.x + env.y;
    color += u_ambient.rgb * sky * (s.diffuse * (1.0 - env_spec) + env_spec);
    color += u_emissive;
    frag = vec4(color, base.a);
}
)";

// Links with mesh_vertex built without LIT, so it needs no scene block; the inputs repeat that
// stage's output names and types because the two are matched by name. The colour is the texel
// times u_base_color, component by component, with no light, ambient or emissive term: a texel of
// 0.5 under a base of 0.8 gives 0.4. The map is sampled for every pixel, so a surface without a
// picture needs a white texture bound for its base colour to come out unchanged. Alpha is the same
// product and is written as it is, which leaves its effect to the blend state of the draw.
const char* const unlit_fragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
out vec4 frag;
uniform vec4 u_base_color;
uniform sampler2D u_base_map;
void main() {
    vec4 c = texture(u_base_map, v_uv) * u_base_color;
    frag = vec4(c.rgb, c.a);
}
)";

// Reads the position alone, at the same location 0 as mesh_vertex, so a mesh's vertex array serves
// both stages. The brackets make it two matrix-by-vector products, 32 multiplications a vertex,
// where multiplying the matrices first would take 64 + 16 = 80. For a shadow map u_view_proj has
// to describe the same view that shadow_view later applies, or the stored and the compared depths
// disagree and shadows shift. The two are not the same matrix: this one yields clip space, which
// the viewport then places in the atlas, while shadow_factor uses its divided result directly as
// atlas uv and 0..1 depth.
const char* const depth_vertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * (u_model * vec4(a_position, 1.0)); }
)";

// The empty body is enough because GL writes the rasterised depth by itself. With no discard and
// no gl_FragDepth, the depth test can run before the shader. No texture is read either, so a
// caster darkens by its whole triangles, whatever the alpha of its picture; cut-out shadows would
// need a uv in depth_vertex and a discard here. It declares no colour output, so a colour buffer
// attached during this pass would receive undefined values unless its writes are masked off.
const char* const depth_fragment = "void main() {}\n";

// The vertices of a segment share both ends and differ in a_corner, so each reaches the same
// clipping and direction. A segment wholly behind the eye goes to a point outside the clip volume
// and vanishes; with w of -1 and 3, the first end moves 1.001 / 4 of the way, to w 0.001. Offsets
// are pixels: for width 4 and a half viewport of 400, 2 px become 0.005, multiplied by c.w so that
// the perspective divide cancels it and the width stays constant at any distance. A 10 px segment
// covers 14 px, and one of no length a 4 px square.
const char* const line_vertex = R"(
layout(location = 0) in vec3 a_from;
layout(location = 1) in vec3 a_to;
layout(location = 2) in vec3 a_corner;  // x: -1 or +1 across the line; y: 0 at from, 1 at to; z: width px
layout(location = 3) in vec4 a_color;
uniform mat4 u_view_proj;
uniform vec2 u_half_viewport_px;
out vec4 v_color;
void main() {
    vec4 c0 = u_view_proj * vec4(a_from, 1.0);
    vec4 c1 = u_view_proj * vec4(a_to, 1.0);
    // Clip the segment at the near side so the screen direction stays defined.
    const float near_w = 1e-3;
    if (c0.w < near_w && c1.w < near_w) { gl_Position = vec4(2.0, 2.0, 2.0, 1.0); v_color = vec4(0.0); return; }
    if (c0.w < near_w) c0 = mix(c0, c1, (near_w - c0.w) / (c1.w - c0.w));
    if (c1.w < near_w) c1 = mix(c1, c0, (near_w - c1.w) / (c0.w - c1.w));
    vec2 s0 = c0.xy / c0.w * u_half_viewport_px;
    vec2 s1 = c1.xy / c1.w * u_half_viewport_px;
    vec2 dir = s1 - s0;
    float len = length(dir);
    dir = len > 1e-4 ? dir / len : vec2(1.0, 0.0);
    vec2 across = vec2(-dir.y, dir.x);
    vec4 c = a_corner.y < 0.5 ? c0 : c1;
    // Half the width on each side, plus half along the line so consecutive segments meet.
    vec2 offset_px = across * a_corner.x * (a_corner.z * 0.5) + dir * (a_corner.y * 2.0 - 1.0) * (a_corner.z * 0.5);
    gl_Position = vec4(c.xy + offset_px / u_half_viewport_px * c.w, c.z, c.w);
    v_color = a_color;
}
)";

// All corners of a segment should carry the same a_color; different ones would be interpolated
// into a gradient along or across the line. The colour goes out unlit and unconverted, so it has
// to be given in the space the target holds, which for a scene target is whatever lit_fragment
// writes there. Each covered pixel gets the full colour, with no fading towards the sides, so
// smooth edges can come only from multisampling or a later pass. Alpha passes through too and
// takes effect only when the draw has blending enabled.
const char* const line_fragment = R"(
in vec4 v_color;
out vec4 frag;
void main() { frag = v_color; }
)";

}  // namespace lumetta::scene_shaders
