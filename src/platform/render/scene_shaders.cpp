#include "platform/render/scene_shaders.h"

namespace lumetta::scene_shaders {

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
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = u_normal_matrix * a_normal;
    v_uv = a_uv;
    gl_Position = u_view_proj * world;
}
)";

const char* const lit_fragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
out vec4 frag;

struct light_data {
    vec4 position_range;
    vec4 direction_type;
    vec4 color;
    vec4 spot_shadow;
    vec4 shadow_params;
};
layout(std140) uniform scene_block {
    vec4 u_ambient;
    vec4 u_atlas_texel;
    light_data u_lights[16];
    mat4 u_shadow_matrices[48];
    vec4 u_shadow_rects[48];
};

uniform sampler2D u_base_map;
uniform sampler2DShadow u_shadow_atlas;
uniform vec4 u_base_color;
uniform vec4 u_material;  // x metallic, y roughness, z receives shadows
uniform vec3 u_emissive;
uniform vec3 u_camera_pos;

const float PI = 3.14159265;

// Twelve taps on a disc, the rings offset so that no two line up.
const vec2 disc[12] = vec2[12](
    vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
    vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
    vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

float shadow_factor(light_data l, vec3 P, vec3 N, vec3 L) {
    int first = int(l.shadow_params.x);
    int mode = int(l.spot_shadow.w + 0.5);
    if (first < 0 || mode == 0 || u_material.z < 0.5) return 1.0;
    bool ortho = l.shadow_params.z > 0.5;
    vec3 to_p = P - l.position_range.xyz;
    int view = first;
    float dist = 1.0;
    if (int(l.direction_type.w + 0.5) == 2) {
        vec3 a = abs(to_p);
        if (a.x >= a.y && a.x >= a.z) { view += to_p.x > 0.0 ? 0 : 1; dist = a.x; }
        else if (a.y >= a.z) { view += to_p.y > 0.0 ? 2 : 3; dist = a.y; }
        else { view += to_p.z > 0.0 ? 4 : 5; dist = a.z; }
    } else if (!ortho) {
        dist = max(dot(to_p, l.direction_type.xyz), 1e-3);
    }
    // Normal offset: push the look-up point off the surface by about a texel's footprint, more at
    // grazing light, which removes acne without moving the shadow away from its caster.
    float texel_world = l.shadow_params.y * dist;
    float ndl = clamp(dot(N, L), 0.0, 1.0);
    vec3 offset_p = P + N * texel_world * (0.6 + 1.4 * (1.0 - ndl));
    vec4 c = u_shadow_matrices[view] * vec4(offset_p, 1.0);
    vec3 p = c.xyz / c.w;
    vec4 rect = u_shadow_rects[view];
    if (ortho && (p.x < rect.x || p.y < rect.y || p.x > rect.z || p.y > rect.w)) return 1.0;
    if (p.z <= 0.0) return 1.0;
    float z = min(p.z, 1.0) - (ortho ? 0.0004 : 0.00002);
    float lit;
    if (mode == 1) {
        lit = texture(u_shadow_atlas, vec3(clamp(p.xy, rect.xy, rect.zw), z));
    } else {
        vec2 radius = u_atlas_texel.xy * l.shadow_params.w;
        // A per-pixel turn of the disc trades banding for fine grain that the eye averages.
        float angle = 6.2831853 * fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
        vec2 cs = vec2(cos(angle), sin(angle));
        mat2 turn = mat2(cs.x, cs.y, -cs.y, cs.x);
        lit = 0.0;
        for (int i = 0; i < 12; ++i)
            lit += texture(u_shadow_atlas, vec3(clamp(p.xy + turn * disc[i] * radius, rect.xy, rect.zw), z));
        lit *= 1.0 / 12.0;
    }
    return mix(1.0, lit, l.spot_shadow.z);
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
    // vh can round to a hair above 1, and pow of a negative base is undefined (NaN on llvmpipe).
    float f = pow(clamp(1.0 - vh, 0.0, 1.0), 5.0);
    return f0 + (1.0 - f0) * f;
}

void main() {
    vec4 base = u_base_color * texture(u_base_map, v_uv);
    vec3 N = normalize(v_normal);
    if (!gl_FrontFacing) N = -N;  // double-sided materials light their back with its own normal
    vec3 V = normalize(u_camera_pos - v_world);
    float metallic = clamp(u_material.x, 0.0, 1.0);
    float roughness = clamp(u_material.y, 0.045, 1.0);
    float a = roughness * roughness;
    vec3 f0 = mix(vec3(0.04), base.rgb, metallic);
    vec3 diffuse = base.rgb * (1.0 - metallic);
    float nv = max(dot(N, V), 1e-4);

    vec3 color = vec3(0.0);
    int count = int(u_ambient.w + 0.5);
    for (int i = 0; i < count; ++i) {
        light_data l = u_lights[i];
        int type = int(l.direction_type.w + 0.5);
        vec3 L;
        float atten = 1.0;
        if (type == 1) {
            L = -l.direction_type.xyz;
        } else {
            vec3 d = l.position_range.xyz - v_world;
            float dist = length(d);
            L = d / max(dist, 1e-5);
            float f = dist / max(l.position_range.w, 1e-5);
            float f2 = f * f;
            float window = clamp(1.0 - f2 * f2, 0.0, 1.0);
            atten = window * window / (1.0 + 25.0 * f2);
            if (type == 0) {
                float t = clamp((dot(-L, l.direction_type.xyz) - l.spot_shadow.x) * l.spot_shadow.y, 0.0, 1.0);
                atten *= t * t * (3.0 - 2.0 * t);
            }
        }
        float nl = dot(N, L);
        if (nl <= 0.0 || atten <= 0.0) continue;
        atten *= shadow_factor(l, v_world, N, L);
        vec3 H = normalize(L + V);
        float nh = max(dot(N, H), 0.0);
        float vh = max(dot(V, H), 0.0);
        vec3 F = f_schlick(f0, vh);
        vec3 spec = F * (d_ggx(nh, a) * v_smith(nv, nl, a));
        // Punctual light convention: a white Lambert surface facing a light of intensity 1 shows
        // its albedo, so the diffuse term carries no 1/pi and the specular one is scaled by pi.
        color += ((1.0 - F) * diffuse + PI * spec) * l.color.rgb * (atten * nl);
    }
    // Ambient: a touch brighter from above so that shapes keep their form in flat light.
    float sky = 0.8 + 0.2 * N.y;
    // The ambient colour as a uniform surround: the split-sum reflectance of a GGX lobe in a
    // constant environment (an analytic fit), so metals reflect it and nothing gains energy.
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
    vec2 env = vec2(-1.04, 1.04) * a004 + r.zw;
    vec3 env_spec = f0 * env.x + env.y;
    color += u_ambient.rgb * sky * (diffuse * (1.0 - env_spec) + env_spec);
    color += u_emissive;
    frag = vec4(color, base.a);
}
)";

const char* const unlit_fragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
out vec4 frag;
uniform sampler2D u_base_map;
uniform vec4 u_base_color;
#ifdef BACKDROP
uniform float u_blur_uv;  // disc radius in texture space; 0 sharp

const vec2 disc[12] = vec2[12](
    vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
    vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
    vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));
#endif
void main() {
    vec4 c;
#ifdef BACKDROP
    if (u_blur_uv > 0.0) {
        // Taps from the mip level whose texels are about as far apart as the taps, so twelve
        // taps blur smoothly at any radius; the level follows the radius continuously.
        vec2 size = vec2(textureSize(u_base_map, 0));
        float spacing_texels = u_blur_uv * max(size.x, size.y) * 0.45;
        float lod = log2(max(spacing_texels, 1.0));
        vec2 radius = vec2(u_blur_uv) * vec2(1.0, size.x / size.y);
        c = textureLod(u_base_map, v_uv, lod) * 0.16;
        for (int i = 0; i < 12; ++i) c += textureLod(u_base_map, v_uv + disc[i] * radius, lod) * 0.07;
    } else {
        c = texture(u_base_map, v_uv);
    }
#else
    c = texture(u_base_map, v_uv);
#endif
    c *= u_base_color;
    frag = vec4(c.rgb, c.a);
}
)";

const char* const depth_vertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * (u_model * vec4(a_position, 1.0)); }
)";

const char* const depth_fragment = "void main() {}\n";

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

const char* const line_fragment = R"(
in vec4 v_color;
out vec4 frag;
void main() { frag = v_color; }
)";

}  // namespace lumetta::scene_shaders
