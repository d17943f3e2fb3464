#include "platform/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <glm/gtc/matrix_inverse.hpp>

#include "platform/engine_log.h"
#include "platform/files.h"
#include "platform/png_writer.h"
#include "platform/render/band_pacing.h"
#include "platform/render/blur_cache.h"
#include "platform/color_math.h"
#include "platform/render/gl_context.h"
#include "platform/render/gl_program.h"
#include "platform/render/light_block.h"
#include "platform/render/line_batch.h"
#include "platform/render/lit_variant_source.h"
#include "platform/render/mesh_cache.h"
#include "platform/render/mipmap_maker.h"
#include "platform/render/post_chain.h"
#include "platform/render/render_targets.h"
#include "platform/render/scene_reuse.h"
#include "platform/render/scene_shaders.h"
#include "platform/render/scene_space.h"
#include "platform/render/shadow_free_tiles.h"
#include "platform/render/shadow_renderer.h"
#include "platform/render/skin_cache.h"
#include "platform/render/texture_cache.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {

constexpr GLint base_map_unit = 0;
constexpr GLint shadow_atlas_unit = 1;

struct mesh_uniforms {
    GLint model = -1, normal_matrix = -1, view_proj = -1, base_color = -1;
    GLint material = -1, emissive = -1, camera_pos = -1, pixel_origin = -1;

    void fetch(const gl_program& p) {
        model = p.uniform("u_model");
        normal_matrix = p.uniform("u_normal_matrix");
        view_proj = p.uniform("u_view_proj");
        base_color = p.uniform("u_base_color");
        material = p.uniform("u_material");
        emissive = p.uniform("u_emissive");
        camera_pos = p.uniform("u_camera_pos");
        pixel_origin = p.uniform("u_pixel_origin");
    }
};

struct shaded_program {
    std::unique_ptr<gl_program> program;
    mesh_uniforms u;
};

struct draw_item {
    GLuint vao = 0;
    GLsizei index_count = 0;
    glm::mat4 model{1.0f};
    glm::mat3 normal_matrix{1.0f};
    bool mirrored = false;
    bool receive_shadows = true;
    const material* mat = nullptr;
    // What the draw samples: the material's texture (or white), a backdrop's blurred copy. Made
    // before any camera draws, since an upload draws its mipmaps with its own GL state.
    GLuint texture = 0;
    int texture_width = 0;  // texels across the texture drawn, for the backdrop's filter choice
    bool plain_filter = false;  // this camera: magnified or nearly, drawn without mipmaps
    aabb bounds;
    std::uint32_t layer_bit = 1;
    float sort_key = 0.0f;
    // This camera: a large flat receiver drawn in screen rectangles, each skipping the shadows
    // that cannot reach it (shadow_free_tiles.h); none: one draw with every shadow.
    std::uint32_t first_skip_rect = 0, skip_rect_count = 0;
    std::uint64_t vertices = 0;  // moves whenever the draw's vertices were written
    glm::ivec4 screen{0};        // this camera: the pixels its triangles can cover
    bool kept = false;           // this camera: drawn only where the kept picture is drawn again
};

struct light_item {
    const light* source;
    const node* owner;
    glm::mat4 world;
};

struct line_item {
    const line_renderer* source;
    glm::mat4 world;
    std::uint32_t layer_bit;
};

struct skinned_item {
    const skinned_mesh* source;
    const node* owner;
    glm::mat4 world;
    std::uint32_t layer_bit;
};

struct mesh_item {
    const mesh_renderer* source;
    const node* owner;
    glm::mat4 world;
    std::uint32_t layer_bit;
};

bool usable_camera(const camera& c) {
    return std::isfinite(c.fov_deg) && c.fov_deg > 0.01f && c.fov_deg < 179.9f && c.near_m > 0.0f &&
           c.far_m > c.near_m && std::isfinite(c.far_m);
}

// How wide a box looks on screen, in pixels (its corners in front of the camera only).
float screen_width_px(const aabb& b, const glm::mat4& view_proj, int viewport_width) {
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 c = view_proj * glm::vec4(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                                                  i & 4 ? b.max.z : b.min.z, 1.0f);
        if (c.w <= 1e-4f) return static_cast<float>(viewport_width);  // reaches behind: assume it is large
        const float x = c.x / c.w;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return std::max(0.0f, (std::min(hi, 1.0f) - std::max(lo, -1.0f))) * 0.5f * static_cast<float>(viewport_width);
}

float squared_distance_to_center(const aabb& b, const glm::vec3& eye) {
    const glm::vec3 c = b.center() - eye;
    return glm::dot(c, c);
}

// Opaque surfaces are drawn nearest first so that depth rejects what hides behind. A flat one (a
// floor, a wall) is placed by its far edge instead of its middle: the floor runs on far behind
// the backdrop, so by their middles the floor would come first and shade all of that hidden part;
// by their far edges the backdrop comes first and the floor behind it is rejected. Solid shapes
// keep their middles.
float opaque_order_key(const aabb& b, const glm::vec3& eye) {
    const glm::vec3 size = b.max - b.min;
    const float longest = std::max({size.x, size.y, size.z});
    if (!(std::min({size.x, size.y, size.z}) < 0.02f * longest)) return squared_distance_to_center(b, eye);
    float farthest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z);
        const glm::vec3 d = corner - eye;
        farthest = std::max(farthest, glm::dot(d, d));
    }
    return farthest;
}

// Clip space narrowed to a band of a picture (first column, first row, width, height, from the
// bottom left of a picture of `size`): the band spans -1 to 1 in x and y, so a frustum built on
// it holds what reaches the band.
glm::mat4 band_clip(glm::ivec4 area, glm::ivec2 size) {
    glm::mat4 m(1.0f);
    for (int axis = 0; axis < 2; ++axis) {
        const float extent = static_cast<float>(size[axis]);
        const float lo = -1.0f + 2.0f * static_cast<float>(area[axis]) / extent;
        const float hi = -1.0f + 2.0f * static_cast<float>(area[axis] + area[axis + 2]) / extent;
        const float centre = 0.5f * (lo + hi), half = 0.5f * (hi - lo);
        m[axis][axis] = 1.0f / half;
        m[3][axis] = -centre / half;
    }
    return m;
}

glm::mat3 normal_matrix_of(const glm::mat4& m) {
    const glm::mat3 upper(m);
    const float det = glm::determinant(upper);
    if (std::abs(det) < 1e-12f) return upper;
    return glm::inverseTranspose(upper);
}

// A light shines along its node's +z; a degenerate transform shines straight ahead.
glm::vec3 shine_direction(const glm::mat4& light_world) {
    const glm::vec3 forward = glm::vec3(light_world * glm::vec4(0, 0, 1, 0));
    return glm::length(forward) > 1e-8f ? glm::normalize(forward) : glm::vec3(0, 0, 1);
}

// The scene's ambient colour as the shaders take it: linear light, within the range they expect.
glm::vec3 linear_ambient(const world& w) {
    return srgb_to_linear(glm::clamp(glm::vec3(w.ambient_color), 0.0f, 16.0f));
}

// Whatever draws after the renderer (the interface) expects a plain context: defaults where a
// scene draw moved them, and the given framebuffer bound.
void leave_plain_gl_state(GLuint framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace

struct renderer::impl {
    engine_log* log = nullptr;
    shaded_program unlit;
    // Lit programs specialised per light set ("s2p0d1": spot soft, point none, directional hard);
    // the frame's two are picked once per frame, for receivers and for the others.
    std::unordered_map<std::string, shaded_program> lit_variants;
    const shaded_program* lit_shadowed = nullptr;
    const shaded_program* lit_unshadowed = nullptr;
    mesh_cache meshes;
    mipmap_maker mips;
    texture_cache textures;
    skin_cache skins;
    shadow_renderer shadows;
    line_batch lines;
    blur_cache blurs;
    post_chain post;
    // Scene targets by size, so that cameras of different sizes (the screen, a snapshot) do not
    // reallocate each other's every frame; the least recently used one is reused for a new size.
    struct sized_hdr {
        hdr_target target;
        kept_frame kept;  // what the last camera drawn into it drew
        std::uint64_t last_used = 0;
    };
    std::array<sized_hdr, 3> hdr_pool;
    std::uint64_t hdr_clock = 0;
    sized_hdr& hdr_for(glm::ivec2 size);
    // Kept pictures: a camera's frame that matches what its target holds draws only what changed.
    bool scene_reuse = true;
    kept_frame frame_now;
    dirty_cells dirty;
    std::vector<glm::ivec4> dirty_rects;
    // The shadow texels this frame's update may have changed: the views drawn again (a bit each),
    // with the moved casters as their only casters (unbounded: more views than bits).
    shadow_free_tiles shadow_change;
    std::vector<shadow_reach_light> change_lights;
    std::vector<shadow_reach_caster> change_casters;
    std::uint32_t shadow_change_bits = 0;
    bool shadow_change_unbounded = false;
    void note_shadow_change();
    // Fills frame_now; answers whether the target's kept picture may stay, with the rectangles to
    // draw again in dirty_rects.
    bool plan_reuse(const kept_frame& before, std::uint64_t generation, const draw_item* const* first,
                    const draw_item* const* split, const draw_item* const* end, const glm::mat4& view_proj,
                    glm::ivec2 viewport);
    std::vector<char> reuse_used;
    bool overlays_kept = false;  // this camera's lines and blended surfaces are the kept frame's
    reuse_draw_key key_of(const draw_item& d) const;
    std::vector<skip_rect> reuse_rects;
    color_target screen;
    color_target offscreen;
    // A photo's picture-sized targets (its output, its scene target, the post chain's) stay for
    // the next photo of the same size: made again, they cost a tenth of the shutter's time.
    color_target photo_out;
    band_pacing pacing;
    glm::ivec2 photo_size{0};
    void forget_photo_targets();
    void forget_targets_of(glm::ivec2 size);  // the scene and effect targets of one picture size
    GLuint scene_ubo = 0;
    GLuint plain_sampler = 0;  // bilinear without mipmaps
    scene_block block{};
    material default_material;
    render_stats stats;
    bool warned_lights = false;
    int msaa = 1;
    // A photo to compile for in the next frame: its samples per pixel and size.
    int warm_samples = 1;
    glm::ivec2 warm_size{0};
    // Textures are filtered as at this many times the drawn width (a photo's stand-in).
    float filter_scale = 1.0f;
    void warm_photo_programs(camera& cam);
    // Mixed into the skin cache's owner keys: a subject picture skins into buffers of its own.
    std::uint64_t skin_key_salt = 0;

    // Per-frame lists, kept to reuse their storage.
    std::vector<std::pair<int, camera*>> screen_cameras;
    std::vector<camera*> once_cameras;
    std::vector<light_item> light_items;
    std::vector<mesh_item> mesh_items;
    std::vector<skinned_item> skinned_items;
    std::vector<line_item> line_items;
    std::vector<volume*> volumes;
    std::unordered_map<const node*, glm::mat4> world_of;
    std::vector<draw_item> draws;
    std::vector<const draw_item*> visible;
    std::vector<const draw_item*> band_visible;  // of those, the ones that reach a band's rows
    std::vector<shadow_caster> casters;
    std::vector<shadow_light> shadow_lights;
    std::vector<light_shadow_slot> slots;
    shadow_free_tiles shadow_free;
    std::vector<shadow_reach_light> reach_lights;
    std::vector<shadow_reach_caster> reach_casters;
    std::vector<skip_rect> skip_rects, draw_skip_rects;
    void note_shadow_reach();
    void note_skip_rects(draw_item& d, const glm::mat4& view_proj, glm::ivec2 viewport);
    std::vector<std::vector<glm::mat4>> palettes;  // per skinned item, this frame
    std::vector<std::uint8_t> readback;

    bool init(engine_log& l, std::string& error);
    // Flat vec4 varyings a lit program may give its light set (lit_variant_source.h).
    int free_light_rows = 0, most_light_rows = 0;
    bool build(shaded_program& out, const char* name, const std::string& vertex, const std::string& fragment,
               const std::string& defines);
    const shaded_program* lit_variant(std::size_t light_count, bool shadows);
    bool shadow_skipping = true;
    const shaded_program& program_for(const draw_item& d) const;
    void release();
    void collect(world& w);
    void walk(const node& n, const glm::mat4& parent_world, bool active);
    void prepare_draws(std::uint32_t shadow_layers);
    bool draw_frame(world& w, color_target& out, glm::ivec2 size);
    void render_camera(camera& cam, GLuint output_fbo, glm::ivec2 output_size);
    // origin: the picture's pixel at the bound target's bottom left (a band of a photo).
    // clip: the kept draws are drawn only inside these rectangles.
    void draw_list(const draw_item* const* begin, const draw_item* const* end, const glm::mat4& view_proj,
                   const glm::vec3& eye, glm::ivec2 origin = glm::ivec2(0), const std::vector<glm::ivec4>* clip = nullptr);
    const post_profile* profile_for(const camera& cam) const;
};

bool renderer::impl::init(engine_log& l, std::string& error) {
    log = &l;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Desktop GL 3.3 core or OpenGL ES 3.0 (WebGL 2): the shaders are written for what both have.
    const int needed = gl_is_desktop() ? 33 : 30;
    if (major * 10 + minor < needed) {
        error = std::string("renderer needs ") + (gl_is_desktop() ? "OpenGL 3.3" : "OpenGL ES 3.0") + ", the context has " +
                std::to_string(major) + "." + std::to_string(minor);
        return false;
    }
    // Both stages' limits, and WebGL's own count of vec4s; the lit stages use three of them
    // themselves (interpolated) and one is kept back for what a driver may add (a limit that
    // counts gl_Position or gl_FragCoord).
    GLint vertex_out = 0, fragment_in = 0;
    glGetIntegerv(GL_MAX_VERTEX_OUTPUT_COMPONENTS, &vertex_out);
    glGetIntegerv(GL_MAX_FRAGMENT_INPUT_COMPONENTS, &fragment_in);
    int rows = std::min(vertex_out, fragment_in) / 4;
    if (!gl_is_desktop()) {
        GLint vectors = 0;
        glGetIntegerv(GL_MAX_VARYING_VECTORS, &vectors);
        rows = std::min(rows, static_cast<int>(vectors));
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    most_light_rows = std::max(rows - 4, 0);
    // The lights' values stay in the block unless asked otherwise (limit_light_varyings): llvmpipe
    // keeps three coefficients of every input for each triangle it bins, so each row handed over
    // holds ~1 MB more a scene of the figure's 20 000 triangles. All the rows the limits allow
    // raised the HD photo's peak by 18 MB (208 MB) and the soak's by 13 MB (211 MB) for no
    // time the frame or the photo showed.
    free_light_rows = 0;
    if (!build(unlit, "unlit", scene_shaders::mesh_vertex, scene_shaders::unlit_fragment, "") || !lit_variant(0, false)) {
        error = "renderer: a scene shader failed to build (see the log)";
        return false;
    }
    if (!mips.init(l)) {
        error = "renderer: the mipmap shader failed to build (see the log)";
        return false;
    }
    textures.init(mips);
    if (!skins.init(l) || !shadows.init(l) || !lines.init(l) || !blurs.init(l, mips)) {
        error = "renderer: skinning, shadow or line shaders failed to build (see the log)";
        return false;
    }
    if (!post.init(l)) {
        error = "renderer: the post chain failed to build (see the log)";
        return false;
    }
    glGenBuffers(1, &scene_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, scene_ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(scene_block), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glGenSamplers(1, &plain_sampler);
    glSamplerParameteri(plain_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(plain_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(plain_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(plain_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    default_material.name = "default";
    if (!gl_check(l, "renderer setup")) {
        error = "renderer: GL errors during setup (see the log)";
        return false;
    }
    return true;
}

bool renderer::impl::build(shaded_program& out, const char* name, const std::string& vertex, const std::string& fragment,
                           const std::string& defines) {
    out.program = gl_program::create(*log, name, vertex, fragment, defines);
    if (!out.program) return false;
    out.u.fetch(*out.program);
    out.program->bind_sampler("u_base_map", base_map_unit);
    out.program->bind_sampler("u_shadow_atlas", shadow_atlas_unit);
    out.program->bind_block("scene_block", scene_block_binding);
    return true;
}

const shaded_program* renderer::impl::lit_variant(std::size_t light_count, bool shadows) {
    std::string key;
    std::vector<lit_light_kind> kinds;
    for (std::size_t i = 0; i < light_count; ++i) {
        const gpu_light& l = block.lights[i];
        lit_light_kind k;
        k.type = std::clamp(static_cast<int>(l.direction_type.w + 0.5f), 0, 2);
        k.mode = shadows ? static_cast<int>(l.spot_shadow.w + 0.5f) : 0;
        key += "sdp"[k.type];
        key += static_cast<char>('0' + k.mode);
        kinds.push_back(k);
    }
    auto it = lit_variants.find(key);
    if (it != lit_variants.end()) return it->second.program ? &it->second : nullptr;
    shaded_program& p = lit_variants[key];
    const auto built = [&](int rows) {
        const lit_variant_source src = make_lit_variant_source(kinds, rows);
        return build(p, ("lit " + key).c_str(),
                     std::string(scene_shaders::scene_block_glsl) + scene_shaders::mesh_vertex + src.vertex,
                     std::string(scene_shaders::scene_block_glsl) + scene_shaders::lit_fragment + src.fragment,
                     std::string("#define LIT 1\n") + (src.any_soft ? "#define ANY_SOFT 1\n" : ""));
    };
    // A driver whose limits count varyings otherwise than its numbers said still gets the light
    // set, read from the block (the first try's failure is in the log).
    if (!built(free_light_rows) && (free_light_rows == 0 || !built(0))) return nullptr;
    return &p;
}

const shaded_program& renderer::impl::program_for(const draw_item& d) const {
    const material& m = *d.mat;
    if (m.kind != material_kind::standard) return unlit;
    return d.receive_shadows ? *lit_shadowed : *lit_unshadowed;
}

renderer::impl::sized_hdr& renderer::impl::hdr_for(glm::ivec2 size) {
    sized_hdr* pick = &hdr_pool[0];
    for (sized_hdr& h : hdr_pool) {
        if (h.target.size() == size) {
            pick = &h;
            break;
        }
        if (h.last_used < pick->last_used) pick = &h;
    }
    pick->last_used = ++hdr_clock;
    return *pick;
}

void renderer::impl::forget_photo_targets() {
    photo_out.release();
    if (photo_size == screen.size()) return;  // the live view's own, drawn every frame
    forget_targets_of(photo_size);
}

void renderer::impl::forget_targets_of(glm::ivec2 size) {
    post.forget_size(size);
    for (sized_hdr& h : hdr_pool)
        if (h.target.size() == size) h.target.release();
}

void renderer::impl::release() {
    meshes.release();
    textures.release();
    skins.release();
    shadows.release();
    lines.release();
    post.release();
    for (sized_hdr& h : hdr_pool) h.target.release();
    screen.release();
    offscreen.release();
    photo_out.release();
    pacing.release();
    if (scene_ubo) glDeleteBuffers(1, &scene_ubo);
    if (plain_sampler) glDeleteSamplers(1, &plain_sampler);
    scene_ubo = plain_sampler = 0;
    blurs.release();
    mips.release();
    unlit.program.reset();
    lit_variants.clear();
    lit_shadowed = lit_unshadowed = nullptr;
}

// ---- gathering what the frame draws ----

void renderer::impl::walk(const node& n, const glm::mat4& parent_world, bool active) {
    active = active && n.active_self();
    const glm::mat4 world = parent_world * n.local_matrix();
    world_of[&n] = world;
    const std::uint32_t layer_bit = 1u << (n.layer() & 31);
    for (const auto& c : n.components()) {
        component* raw = c.get();
        if (auto* cam = dynamic_cast<camera*>(raw)) {
            // A render-once request holds even for a camera that is not running.
            if (cam->render_once_requested) once_cameras.push_back(cam);
            else if (active && cam->running() && !cam->target) screen_cameras.push_back({cam->depth, cam});
            continue;
        }
        if (!active || !raw->running()) continue;
        if (auto* m = dynamic_cast<mesh_renderer*>(raw)) mesh_items.push_back({m, &n, world, layer_bit});
        else if (auto* s = dynamic_cast<skinned_mesh*>(raw)) skinned_items.push_back({s, &n, world, layer_bit});
        else if (auto* l = dynamic_cast<light*>(raw)) light_items.push_back({l, &n, world});
        else if (auto* line = dynamic_cast<line_renderer*>(raw)) line_items.push_back({line, world, layer_bit});
        else if (auto* v = dynamic_cast<volume*>(raw)) volumes.push_back(v);
    }
    for (const auto& child : n.children()) walk(*child, world, active);
}

void renderer::impl::collect(world& w) {
    screen_cameras.clear();
    once_cameras.clear();
    light_items.clear();
    mesh_items.clear();
    skinned_items.clear();
    line_items.clear();
    volumes.clear();
    world_of.clear();
    // Templates hang off their own root, outside this walk: they are never drawn.
    walk(w.root(), glm::mat4(1.0f), true);
    std::stable_sort(screen_cameras.begin(), screen_cameras.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void renderer::impl::prepare_draws(std::uint32_t shadow_layers) {
    draws.clear();
    casters.clear();
    for (const mesh_item& m : mesh_items) {
        const gpu_mesh* g = meshes.get(m.source->mesh);
        if (!g) continue;
        draw_item d;
        d.vao = g->vao;
        d.index_count = g->index_count;
        d.model = m.world;
        d.normal_matrix = normal_matrix_of(m.world);
        d.mirrored = glm::determinant(glm::mat3(m.world)) < 0.0f;
        d.mat = m.source->materials.empty() ? &default_material : &m.source->materials[0];
        d.receive_shadows = m.source->receive_shadows;
        d.texture = textures.get(d.mat->base_color_texture);
        // Backdrops blur; so does a lit surface whose material carries the blur property (a set's
        // own wall standing in for a backdrop).
        if (d.mat->base_color_texture &&
            (d.mat->kind == material_kind::backdrop || d.mat->floats.count("_BlurSize") != 0)) {
            const float blur = d.mat->get_float("_BlurSize", 0.0f);
            d.texture_width = d.mat->base_color_texture->width;
            if (blur > 0.0f && std::isfinite(blur))
                d.texture = blurs.get(d.mat->base_color_texture, d.texture, blur, &d.texture_width);
        }
        d.bounds = transform_bounds(m.world, g->bounds);
        d.layer_bit = m.layer_bit;
        d.vertices = g->upload_serial;
        draws.push_back(d);
        if (m.source->cast_shadows && (m.layer_bit & shadow_layers) && !d.mat->blend)
            // Another mesh on the same renderer shows as another buffer: both make the version.
            casters.push_back({m.owner->id() * 256 + 255, g->vao, g->index_count, m.world, d.bounds,
                               (std::uint64_t{g->vao} << 40) ^ m.source->mesh->revision, d.mat->double_sided,
                               d.mirrored});
    }
    // The maps of the last frame say how far the vertices may breathe before they cast anew; when
    // one part is due, every part casts anew with it, so the maps redraw once for all of them.
    const auto tolerance = [this](const aabb& box) { return shadows.unseen_move_m(box); };
    if (palettes.size() < skinned_items.size()) palettes.resize(skinned_items.size());
    bool recast = false;
    for (std::size_t i = 0; i < skinned_items.size(); ++i) {
        const skinned_item& s = skinned_items[i];
        const skinned_mesh& sm = *s.source;
        std::vector<glm::mat4>& palette = palettes[i];
        palette.clear();
        if (sm.joints.empty()) {
            palette.push_back(s.world);
        } else {
            for (std::size_t j = 0; j < sm.joints.size(); ++j) {
                // Only joints met in this frame's walk are trusted: a pointer to a node that was
                // destroyed is never followed, the part then stays with its owner.
                glm::mat4 jw = s.world;
                if (auto it = world_of.find(sm.joints[j]); it != world_of.end()) jw = it->second;
                palette.push_back(j < sm.inverse_bind.size() ? jw * sm.inverse_bind[j] : jw);
            }
        }
        recast = recast || (sm.cast_shadows && skins.cast_due(sm, s.owner->id() ^ skin_key_salt, palette, tolerance));
    }
    for (std::size_t i = 0; i < skinned_items.size(); ++i) {
        const skinned_item& s = skinned_items[i];
        const skinned_mesh& sm = *s.source;
        const auto& parts = skins.update(sm, s.owner->id() ^ skin_key_salt, palettes[i], tolerance, recast);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const skinned_part_draw& part = parts[p];
            draw_item d;
            d.vao = part.vao;
            d.index_count = part.index_count;
            d.mat = part.material >= 0 && static_cast<std::size_t>(part.material) < sm.materials.size()
                        ? &sm.materials[static_cast<std::size_t>(part.material)]
                        : &default_material;
            d.texture = textures.get(d.mat->base_color_texture);
            d.bounds = part.world_bounds;
            d.layer_bit = s.layer_bit;
            d.vertices = part.version | std::uint64_t{1} << 63;  // never a static mesh's upload
            draws.push_back(d);
            if (sm.cast_shadows && (s.layer_bit & shadow_layers) && !d.mat->blend)
                casters.push_back({s.owner->id() * 256 + std::min<std::size_t>(p, 254), part.cast_vao, part.index_count,
                                   glm::mat4(1.0f), part.cast_bounds, part.cast_version, d.mat->double_sided, false,
                                   part.cast_pieces});
        }
    }
}

void renderer::impl::note_shadow_reach() {
    reach_lights.clear();
    for (std::size_t i = 0; i < shadow_lights.size() && i < slots.size() && i < max_lights; ++i) {
        const gpu_light& g = block.lights[i];
        const int type = static_cast<int>(g.direction_type.w + 0.5f);
        const int mode = static_cast<int>(g.spot_shadow.w + 0.5f);
        const light_shadow_slot& slot = slots[i];
        if (mode == 0) continue;
        // A point light's six faces are not followed, and a rectangle leaves out every shadow
        // or none: with one in the set, every look-up stays everywhere.
        if (slot.first_view < 0 || type == 2) {
            reach_lights.clear();
            break;
        }
        shadow_reach_light r;
        r.bit = static_cast<int>(i);
        r.atlas_from_world = block.shadow_matrices[slot.first_view];
        r.rect = block.shadow_rects[slot.first_view];
        r.atlas_texel = glm::vec2(block.atlas_texel);
        r.ortho = slot.ortho;
        r.position = shadow_lights[i].position;
        r.texel_scale = slot.texel_scale;
        r.soft_radius_texels = mode == 2 ? slot.soft_radius_texels : 0.0f;
        reach_lights.push_back(r);
    }
    reach_casters.clear();
    for (const shadow_caster& c : casters) reach_casters.push_back({c.bounds});
    shadow_free.begin(reach_lights, reach_casters);
}

void renderer::impl::note_shadow_change() {
    change_lights.clear();
    change_casters.clear();
    shadow_change_bits = 0;
    shadow_change_unbounded = false;
    for (std::size_t i = 0; i < shadow_lights.size() && i < slots.size() && i < max_lights; ++i) {
        const gpu_light& g = block.lights[i];
        const int type = static_cast<int>(g.direction_type.w + 0.5f);
        const int mode = static_cast<int>(g.spot_shadow.w + 0.5f);
        const light_shadow_slot& slot = slots[i];
        if (mode == 0 || slot.first_view < 0) continue;
        // Each view drawn again is a map of its own here, a cube's face too: a look-up reads the
        // face its point's major axis picks, through that face's matrix and within its rectangle,
        // so a face whose moved casters can reach no look-up of a receiver changed none of its
        // pixels (a face texel's footprint grows with the distance along its axis, never more
        // than with the distance itself, which the test takes).
        for (int v = 0; v < (type == 2 ? 6 : 1); ++v) {
            const glm::ivec4 redrawn = shadows.redrawn_texels(slot.first_view + v);
            if (redrawn.z <= redrawn.x || redrawn.w <= redrawn.y) continue;
            if (change_lights.size() >= 32) {  // one bit each
                shadow_change_unbounded = true;
                break;
            }
            shadow_reach_light r;
            r.bit = static_cast<int>(change_lights.size());
            r.atlas_from_world = block.shadow_matrices[slot.first_view + v];
            r.rect = block.shadow_rects[slot.first_view + v];
            r.atlas_texel = glm::vec2(block.atlas_texel);
            r.ortho = slot.ortho;
            r.position = shadow_lights[i].position;
            r.texel_scale = slot.texel_scale;
            r.soft_radius_texels = mode == 2 ? slot.soft_radius_texels : 0.0f;
            r.changes = shadows.depth_changes(slot.first_view + v);
            r.depth_bias = type == 1 ? 0.0004f : 0.00002f;  // as the lit shader takes it off
            r.cube_face = type == 2 ? v : -1;
            shadow_change_bits |= 1u << r.bit;
            change_lights.push_back(r);
        }
    }
    // A texel drawn again holds what it held unless a moved caster, where it was or where it is,
    // covers it: those boxes are the only casters whose shadows may differ from the last frame's.
    for (const aabb& b : shadows.changed_regions()) change_casters.push_back({b});
    shadow_change.begin(change_lights, change_casters);
}

void renderer::impl::note_skip_rects(draw_item& d, const glm::mat4& view_proj, glm::ivec2 viewport) {
    // Tiles of 64 pixels, the rasteriser's own, cut in quarters where a shadow may fall: each
    // rectangle of equal tiles is a draw of its own and each tile a test on this thread, so finer
    // ones would trade look-ups for draws and tests (16-pixel quarters cost ~7 M instructions a
    // studio frame in tests, for no gain measured over 64).
    // A rectangle skips every shadow or none: variants that leave out some lights' shadows would
    // save a little more (about 2 % of the studio frame's instructions) but each costs a JIT of
    // the whole light set at its first draw (~0.2 s on two cores) whenever the light set changes.
    constexpr int tile_px = 64, finest_px = 32;
    d.skip_rect_count = 0;
    if (!shadow_skipping || !shadow_free.any_light() || !lit_shadowed || lit_shadowed == &unlit ||
        lit_unshadowed == lit_shadowed)
        return;
    if (d.mat->blend || &program_for(d) != lit_shadowed) return;
    if (!shadow_free.split(d.bounds, view_proj, viewport, tile_px, finest_px, skip_rects)) return;
    if (std::none_of(skip_rects.begin(), skip_rects.end(), [](const skip_rect& r) { return r.skip != 0; })) return;
    d.first_skip_rect = static_cast<std::uint32_t>(draw_skip_rects.size());
    d.skip_rect_count = static_cast<std::uint32_t>(skip_rects.size());
    draw_skip_rects.insert(draw_skip_rects.end(), skip_rects.begin(), skip_rects.end());
}

const post_profile* renderer::impl::profile_for(const camera& cam) const {
    if (!cam.post_processing) return nullptr;
    // The named volume counts only when this frame found it running (it may have been destroyed).
    if (cam.post_volume && std::find(volumes.begin(), volumes.end(), cam.post_volume) != volumes.end())
        return &cam.post_volume->profile;
    return volumes.empty() ? nullptr : &volumes.front()->profile;
}

// ---- drawing ----

void renderer::impl::draw_list(const draw_item* const* begin, const draw_item* const* end, const glm::mat4& view_proj,
                               const glm::vec3& eye, glm::ivec2 origin, const std::vector<glm::ivec4>* clip) {
    const gl_program* current = nullptr;
    const mesh_uniforms* u = nullptr;
    int cull_state = -1;  // culling on (2) or off (0), plus 1 when mirrored
    GLuint bound_texture = 0;
    bool plain_bound = false;
    const auto use = [&](const shaded_program& sp) {
        const gl_program* p = sp.program.get();
        if (p == current) return;
        current = p;
        p->use();
        u = &sp.u;
        glUniformMatrix4fv(u->view_proj, 1, GL_FALSE, &view_proj[0][0]);
        if (u->camera_pos >= 0) glUniform3fv(u->camera_pos, 1, &eye[0]);
        if (u->pixel_origin >= 0) glUniform2f(u->pixel_origin, static_cast<float>(origin.x), static_cast<float>(origin.y));
    };
    const auto draw = [&](const draw_item& d) {
        const material& m = *d.mat;
        glUniformMatrix4fv(u->model, 1, GL_FALSE, &d.model[0][0]);
        glUniformMatrix3fv(u->normal_matrix, 1, GL_FALSE, &d.normal_matrix[0][0]);
        glUniform4fv(u->base_color, 1, &m.base_color[0]);
        if (u->material >= 0) glUniform4f(u->material, m.metallic, m.roughness, 0.0f, 0.0f);
        if (u->emissive >= 0) glUniform3fv(u->emissive, 1, &m.emissive[0]);
        glDrawElements(GL_TRIANGLES, d.index_count, GL_UNSIGNED_INT, nullptr);
    };
    for (const draw_item* const* it = begin; it != end; ++it) {
        const draw_item* d = *it;
        const material& m = *d->mat;
        use(program_for(*d));
        // Scene triangles are clockwise from the front and stay so on screen (scene_space.h); a
        // mirroring transform turns them over. The winding matters without culling too: it is what
        // gl_FrontFacing reports to double-sided materials.
        const int cull = (m.double_sided ? 0 : 2) + (d->mirrored ? 1 : 0);
        if (cull != cull_state) {
            cull_state = cull;
            if (m.double_sided) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
            }
            glFrontFace(d->mirrored ? GL_CCW : GL_CW);
        }
        if (d->texture != bound_texture) {
            glActiveTexture(GL_TEXTURE0 + base_map_unit);
            glBindTexture(GL_TEXTURE_2D, d->texture);
            bound_texture = d->texture;
        }
        if (d->plain_filter != plain_bound) {
            glBindSampler(base_map_unit, d->plain_filter ? plain_sampler : 0);
            plain_bound = d->plain_filter;
        }
        glBindVertexArray(d->vao);
        if (clip && d->kept) {
            // Only where the kept picture is drawn again, with the program each pixel has in a
            // full frame (its rectangles cut by the clip's).
            glEnable(GL_SCISSOR_TEST);
            const auto scissored = [&](const glm::ivec4& a, const glm::ivec4& b) {
                const glm::ivec4 r(glm::max(glm::ivec2(a), glm::ivec2(b)), glm::min(glm::ivec2(a.z, a.w), glm::ivec2(b.z, b.w)));
                if (r.z <= r.x || r.w <= r.y) return false;
                glScissor(r.x - origin.x, r.y - origin.y, r.z - r.x, r.w - r.y);
                return true;
            };
            for (const glm::ivec4& c : *clip) {
                if (d->skip_rect_count == 0) {
                    if (scissored(c, d->screen)) draw(*d);
                    continue;
                }
                for (std::uint32_t r = 0; r < d->skip_rect_count; ++r) {
                    const skip_rect& sr = draw_skip_rects[d->first_skip_rect + r];
                    if (!scissored(c, sr.px)) continue;
                    use(sr.skip ? *lit_unshadowed : *lit_shadowed);
                    if (sr.skip) ++stats.shadow_free_rects_last_frame;
                    draw(*d);
                }
            }
            glDisable(GL_SCISSOR_TEST);
        } else if (d->skip_rect_count == 0) {
            draw(*d);
        } else {
            // The same triangles in each rectangle, where no shadow can reach with the program
            // that has none: a pixel is shaded by exactly one of them.
            glEnable(GL_SCISSOR_TEST);
            for (std::uint32_t r = 0; r < d->skip_rect_count; ++r) {
                const skip_rect& sr = draw_skip_rects[d->first_skip_rect + r];
                glScissor(sr.px.x - origin.x, sr.px.y - origin.y, sr.px.z - sr.px.x, sr.px.w - sr.px.y);
                use(sr.skip ? *lit_unshadowed : *lit_shadowed);
                if (sr.skip) ++stats.shadow_free_rects_last_frame;
                draw(*d);
            }
            glDisable(GL_SCISSOR_TEST);
        }
        ++stats.draws_last_frame;
    }
    if (plain_bound) glBindSampler(base_map_unit, 0);
}

reuse_draw_key renderer::impl::key_of(const draw_item& d) const {
    const material& m = *d.mat;
    reuse_draw_key k;
    k.vao = d.vao;
    k.index_count = d.index_count;
    k.vertices = d.vertices;
    k.model = d.model;
    k.base_color = m.base_color;
    k.material = glm::vec4(m.metallic, m.roughness, m.double_sided ? 1.0f : 0.0f, d.receive_shadows ? 1.0f : 0.0f);
    k.emissive = glm::vec4(m.emissive, d.plain_filter ? 1.0f : 0.0f);
    k.texture = d.texture;
    k.program = program_for(d).program.get();
    return k;
}

bool renderer::impl::plan_reuse(const kept_frame& before, std::uint64_t generation, const draw_item* const* first,
                                const draw_item* const* split, const draw_item* const* end, const glm::mat4& view_proj,
                                glm::ivec2 viewport) {
    kept_frame& now = frame_now;
    now.shadow_update = shadows.updates();
    now.view_proj = view_proj;
    now.size = viewport;
    now.atlas = shadows.atlas();
    now.programs[0] = unlit.program.get();
    now.programs[1] = lit_shadowed ? lit_shadowed->program.get() : nullptr;
    now.programs[2] = lit_unshadowed ? lit_unshadowed->program.get() : nullptr;
    now.uploads = textures.uploads() + blurs.blurs_made();
    now.block = block;
    now.skips = draw_skip_rects;
    now.opaque.clear();
    for (const draw_item* const* it = first; it != split; ++it) {
        const draw_item& d = **it;
        kept_frame::draw k;
        k.key = key_of(d);
        k.screen = d.screen;
        k.first_skip = d.first_skip_rect;
        k.skip_count = d.skip_rect_count;
        now.opaque.push_back(k);
    }
    // Lines and blended surfaces go over the opaque ones: the same as the kept frame's, they are
    // drawn only where the opaque ones are; else wherever they were and are.
    now.overlays.clear();
    now.blended.clear();
    const glm::ivec4 line_rect = lines.screen_rect(view_proj, viewport);
    if (line_rect.z > line_rect.x) now.overlays.push_back(line_rect);
    for (const draw_item* const* it = split; it != end; ++it) {
        now.overlays.push_back((*it)->screen);
        now.blended.push_back(key_of(**it));
    }
    overlays_kept = before.valid && now.blended == before.blended && lines.same_as(before.lines);
    if (!overlays_kept) lines.keep(now.lines);
    else now.lines.swap(const_cast<kept_frame&>(before).lines);  // the same batch: no copy

    // The frame must see what the kept one saw, but for its draws: the camera, the lights and
    // their maps' placement, the programs, and a target nobody drew into since.
    const std::uint64_t updates_since = now.shadow_update - before.shadow_update;
    if (!before.valid || before.target_generation != generation || updates_since > 1 || before.size != now.size ||
        !(before.view_proj == now.view_proj) || before.eye != now.eye || before.clear != now.clear ||
        before.atlas != now.atlas || before.uploads != now.uploads ||
        !std::equal(std::begin(before.programs), std::end(before.programs), std::begin(now.programs)) ||
        std::memcmp(&before.block, &now.block, sizeof(scene_block)) != 0)
        return false;

    // Draws of the kept frame met again, in the same order: the others are new, changed or gone,
    // and their rectangles, the old and the new, are drawn again.
    dirty.reset(viewport);
    reuse_used.assign(before.opaque.size(), 0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < now.opaque.size(); ++i) {
        const kept_frame::draw& k = now.opaque[i];
        draw_item& d = *const_cast<draw_item*>(first[i]);
        std::size_t j = next;
        while (j < before.opaque.size() && (reuse_used[j] || !(before.opaque[j].key == k.key))) ++j;
        d.kept = j < before.opaque.size();
        if (!d.kept) {
            dirty.add(k.screen);
            continue;
        }
        reuse_used[j] = 1;
        next = j + 1;
        const kept_frame::draw& was = before.opaque[j];
        // Where the receiver's program changed between shadowed and shadow-free.
        if (was.skip_count != k.skip_count ||
            !std::equal(before.skips.begin() + was.first_skip, before.skips.begin() + was.first_skip + was.skip_count,
                        now.skips.begin() + k.first_skip,
                        [](const skip_rect& a, const skip_rect& b) { return a.px == b.px && a.skip == b.skip; }))
            dirty.add_difference(before.skips.data() + was.first_skip, was.skip_count, now.skips.data() + k.first_skip,
                                 k.skip_count);
        // Where its shadow look-ups may read a texel that a moved caster covers, or covered.
        if (updates_since == 0 || (!shadow_change_unbounded && change_lights.empty()) || !lit_shadowed ||
            lit_shadowed == lit_unshadowed || &program_for(d) != lit_shadowed)
            continue;
        if (shadow_change_unbounded) {
            dirty.add(k.screen);
            continue;
        }
        if (shadow_change.split(d.bounds, view_proj, viewport, 64, 16, reuse_rects)) {
            for (const skip_rect& r : reuse_rects)
                if (r.skip != shadow_change_bits) dirty.add(r.px);
        } else if (shadow_change.unshadowed(d.bounds, plane_axis_of(d.bounds)) != shadow_change_bits) {
            dirty.add(k.screen);
        }
    }
    for (std::size_t j = 0; j < before.opaque.size(); ++j)
        if (!reuse_used[j]) dirty.add(before.opaque[j].screen);
    // Blended surfaces and lines were drawn over the kept picture, and will be over this one.
    if (overlays_kept) {
        for (const draw_item* const* it = split; it != end; ++it) const_cast<draw_item*>(*it)->kept = true;
    } else {
        for (const glm::ivec4& r : before.overlays) dirty.add(r);
        for (const glm::ivec4& r : now.overlays) dirty.add(r);
    }
    // Mostly drawn again anyway: a full frame costs no scissored passes.
    if (dirty.pixels() * 4 > static_cast<long long>(viewport.x) * viewport.y * 3) {
        for (const draw_item* const* it = first; it != split; ++it) const_cast<draw_item*>(*it)->kept = false;
        return false;
    }
    dirty.rects(dirty_rects);
    return true;
}

void renderer::impl::render_camera(camera& cam, GLuint output_fbo, glm::ivec2 output_size) {
    const glm::ivec4 rect = cam.pixel_rect(output_size);
    if (rect.z <= 0 || rect.w <= 0 || !usable_camera(cam)) return;
    sized_hdr& slot = hdr_for({rect.z, rect.w});
    hdr_target& hdr = slot.target;
    const post_profile* profile = profile_for(cam);
    // Only depth of field reads the picture's depth afterwards.
    const bool effects_read_depth = profile && profile->depth && profile->depth->active;
    if (!hdr.ensure({rect.z, rect.w}, msaa, effects_read_depth)) {
        slot.kept.valid = false;
        log->error("renderer: cannot make a " + std::to_string(rect.z) + "x" + std::to_string(rect.w) + " scene target");
        return;
    }
    const glm::mat4 view = gl_view_from_scene(cam.view_matrix());
    const glm::mat4 proj = gl_perspective(cam.fov_deg, static_cast<float>(rect.z) / rect.w, cam.near_m, cam.far_m);
    const glm::mat4 view_proj = proj * view;
    const glm::vec3 eye = cam.owner().world_position();
    const frustum fr(view_proj);

    // Opaque first, with early depth rejecting what hides behind: the backdrop and other unlit
    // surfaces before the lit ones, since an unlit pixel costs one texture read and a lit one all
    // the lights and their shadows (the floor runs on far behind the backdrop); then the lit ones
    // nearest first. Blended surfaces last, farthest first.
    visible.clear();
    draw_skip_rects.clear();
    for (draw_item& d : draws) {
        if (!(d.layer_bit & cam.culling_mask) || !fr.intersects(d.bounds)) continue;
        d.sort_key = d.mat->blend ? squared_distance_to_center(d.bounds, eye) : opaque_order_key(d.bounds, eye);
        // A photo filling the view is hardly minified; sampling it without mipmaps skips llvmpipe's
        // per-pixel level selection, its most expensive texture path. Shrunk far, it keeps them.
        d.plain_filter = d.texture_width > 0 && d.texture_width < 2.0f * filter_scale * screen_width_px(d.bounds, view_proj, rect.z);
        note_skip_rects(d, view_proj, {rect.z, rect.w});
        d.screen = screen_rect_of(d.bounds, view_proj, {rect.z, rect.w});
        d.kept = false;
        visible.push_back(&d);
    }
    auto opaque_end = std::stable_partition(visible.begin(), visible.end(), [](const draw_item* d) { return !d->mat->blend; });
    std::sort(visible.begin(), opaque_end, [this](const draw_item* a, const draw_item* b) {
        const bool al = a->mat->kind == material_kind::standard, bl = b->mat->kind == material_kind::standard;
        if (al != bl) return bl;
        const gl_program* pa = program_for(*a).program.get();
        const gl_program* pb = program_for(*b).program.get();
        if (!al && pa != pb) return pa < pb;
        return a->sort_key < b->sort_key;
    });
    std::sort(opaque_end, visible.end(), [](const draw_item* a, const draw_item* b) { return a->sort_key > b->sort_key; });
    const draw_item* const* first = visible.data();
    const draw_item* const* split = first + (opaque_end - visible.begin());
    lines.clear();
    for (const line_item& l : line_items)
        if (l.layer_bit & cam.culling_mask) lines.add(*l.source, l.world);

    // The kept picture stays where nothing that reaches it changed; a photo's bands and samples
    // are drawn whole.
    frame_now.eye = eye;
    frame_now.clear = srgb_to_linear(glm::clamp(glm::vec3(cam.clear_color), 0.0f, 1.0f));
    const bool keepable = scene_reuse && msaa == 1 && hdr.band_count() == 1;
    const bool reusing = keepable && plan_reuse(slot.kept, hdr.generation(), first, split, first + visible.size(), view_proj, {rect.z, rect.w});
    const std::vector<glm::ivec4>* clip = reusing ? &dirty_rects : nullptr;
    const std::vector<glm::ivec4>* overlay_clip = reusing && overlays_kept ? &dirty_rects : nullptr;
    if (reusing) {
        ++stats.reused_frames;
        stats.scene_pixels_last_frame += dirty.pixels();
    } else {
        stats.scene_pixels_last_frame += static_cast<long long>(rect.z) * rect.w;
    }

    const bool banded = hdr.band_count() > 1;
    for (int band = 0; band < hdr.band_count(); ++band) {
        hdr.bind_band(band);
        // A band draws only what reaches it: each band is a whole pass over the draws, and
        // the rasteriser shades every vertex of a draw before it clips a triangle away.
        const draw_item* const* band_first = first;
        const draw_item* const* band_split = split;
        const draw_item* const* band_end = first + visible.size();
        if (banded) {
            const frustum reach(band_clip(hdr.band_area(band), {rect.z, rect.w}) * view_proj);
            const auto keep_reaching = [&](const draw_item* const* from, const draw_item* const* to) {
                for (const draw_item* const* it = from; it != to; ++it)
                    if (reach.intersects((*it)->bounds)) band_visible.push_back(*it);
            };
            band_visible.clear();
            keep_reaching(first, split);
            const std::size_t opaque = band_visible.size();
            keep_reaching(split, band_end);
            band_first = band_visible.data();
            band_split = band_first + opaque;
            band_end = band_first + band_visible.size();
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const glm::vec3 clear = frame_now.clear;
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClearDepth(1.0);
        if (!clip) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            glEnable(GL_SCISSOR_TEST);
            for (const glm::ivec4& r : *clip) {
                glScissor(r.x, r.y, r.z - r.x, r.w - r.y);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
            glDisable(GL_SCISSOR_TEST);
        }

        glActiveTexture(GL_TEXTURE0 + shadow_atlas_unit);
        glBindTexture(GL_TEXTURE_2D, shadows.atlas());
        glBindBufferBase(GL_UNIFORM_BUFFER, scene_block_binding, scene_ubo);
        const glm::ivec2 origin(hdr.band_area(band));
        draw_list(band_first, band_split, view_proj, eye, origin, clip);

        lines.draw(view_proj, {rect.z, rect.w}, overlay_clip);

        if (band_split != band_end) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            draw_list(band_split, band_end, view_proj, eye, origin, overlay_clip);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        glDisable(GL_CULL_FACE);
        glBindVertexArray(0);
        hdr.resolve(band);
        pacing.band_drawn(band, hdr.band_count());
    }
    // Every band is resolved: a photo's samples need not sit beside its effects' targets.
    if (msaa > 1) hdr.release_samples();
    if (keepable) {
        frame_now.valid = true;
        frame_now.target_generation = hdr.generation();
        std::swap(slot.kept, frame_now);
    } else {
        slot.kept.valid = false;
    }

    post_inputs in;
    in.hdr_color = hdr.color();
    in.depth = hdr.depth();
    in.size = {rect.z, rect.w};
    in.near_m = cam.near_m;
    in.far_m = cam.far_m;
    in.fov_deg = cam.fov_deg;
    in.profile = profile;
    in.output_fbo = output_fbo;
    in.output_rect = rect;
    post.run(in);
}

// ---- renderer ----

renderer::renderer() : m_impl(std::make_unique<impl>()) {}

renderer::~renderer() {
    if (m_impl) m_impl->release();
}

std::unique_ptr<renderer> renderer::create(engine_log& log, std::string& error) {
    auto r = std::unique_ptr<renderer>(new renderer());
    if (!r->m_impl->init(log, error)) {
        log.error(error);
        return nullptr;
    }
    return r;
}

void renderer::render(world& w, glm::ivec2 screen_size) { m_impl->draw_frame(w, m_impl->screen, screen_size); }

bool renderer::impl::draw_frame(world& w, color_target& out, glm::ivec2 screen_size) {
    impl& s = *this;
    s.stats.draws_last_frame = 0;
    s.stats.shadow_free_rects_last_frame = 0;
    s.stats.scene_pixels_last_frame = 0;
    ++s.stats.frames;
    if (screen_size.x <= 0 || screen_size.y <= 0) return false;
    if (!out.ensure(screen_size)) {
        s.log->error("renderer: cannot make a " + std::to_string(screen_size.x) + "x" + std::to_string(screen_size.y) +
                     " screen target");
        return false;
    }
    s.collect(w);

    std::uint32_t shadow_layers = 0;
    for (auto& [depth, cam] : s.screen_cameras) shadow_layers |= cam->culling_mask;
    for (camera* cam : s.once_cameras) shadow_layers |= cam->culling_mask;
    s.prepare_draws(shadow_layers);
    // A photo's first frame may upload and blur the backdrop: let that finish, and its scratch
    // go, before the photo's targets are made (it was 13 MB on top of them at HD).
    if (s.msaa > 1) glFinish();

    // ---- lights and shadows ----
    s.shadow_lights.clear();
    const std::size_t light_count = std::min<std::size_t>(s.light_items.size(), max_lights);
    if (s.light_items.size() > light_count && !s.warned_lights) {
        s.log->error("renderer: " + std::to_string(s.light_items.size()) + " lights, only the first " +
                     std::to_string(max_lights) + " are drawn");
        s.warned_lights = true;
    }
    for (std::size_t i = 0; i < light_count; ++i) {
        const light_item& l = s.light_items[i];
        shadow_light sl;
        sl.source = l.source;
        sl.key = l.owner->id();
        sl.world = l.world;
        sl.position = glm::vec3(l.world[3]);
        sl.direction = shine_direction(l.world);
        s.shadow_lights.push_back(sl);
    }
    s.shadows.update(s.shadow_lights, s.casters, s.block, s.slots);
    s.block.ambient = glm::vec4(linear_ambient(w), static_cast<float>(light_count));
    for (std::size_t i = 0; i < light_count; ++i) {
        s.block.lights[i] = pack_light(*s.shadow_lights[i].source, s.shadow_lights[i].position,
                                       s.shadow_lights[i].direction, s.slots[i]);
        pack_point_faces(s.block.lights[i], s.block);
    }
    // Light sets come and go as the user edits; a long session should not keep every one it saw.
    if (s.lit_variants.size() > 48) s.lit_variants.clear();
    s.lit_shadowed = s.lit_variant(light_count, true);
    s.lit_unshadowed = s.lit_variant(light_count, false);
    if (!s.lit_shadowed || !s.lit_unshadowed) {
        // A variant that does not build (logged) falls back to the unlit look rather than nothing.
        s.lit_shadowed = s.lit_unshadowed = &s.unlit;
    }
    s.note_shadow_reach();
    s.note_shadow_change();
    glBindBuffer(GL_UNIFORM_BUFFER, s.scene_ubo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(scene_block), &s.block);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    // ---- cameras ----
    glBindFramebuffer(GL_FRAMEBUFFER, out.fbo());
    glViewport(0, 0, screen_size.x, screen_size.y);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (auto& [depth, cam] : s.screen_cameras) s.render_camera(*cam, out.fbo(), screen_size);
    if (s.warm_samples > 1 && s.msaa == 1 && !s.screen_cameras.empty())
        s.warm_photo_programs(*s.screen_cameras.front().second);

    for (camera* cam : s.once_cameras) {
        cam->render_once_requested = false;
        const std::shared_ptr<render_texture> target = cam->target;
        if (!target) continue;
        const glm::ivec2 size{target->width, target->height};
        if (size.x <= 0 || size.y <= 0 || size.x > 16384 || size.y > 16384) {
            s.log->error("renderer: render texture of " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                         " pixels for camera on '" + cam->owner().path() + "' is unusable");
            continue;
        }
        if (!s.offscreen.ensure(size)) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, s.offscreen.fbo());
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        s.render_camera(*cam, s.offscreen.fbo(), size);
        target->rgba.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.offscreen.fbo());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, target->rgba.data());
        ++target->rendered_frames;
    }

    s.meshes.sweep();
    s.textures.sweep();
    s.skins.sweep();
    s.blurs.sweep();
    leave_plain_gl_state(out.fbo());
    return gl_check(*s.log, "renderer frame");
}

void renderer::impl::warm_photo_programs(camera& cam) {
    // Small, but the same formats, states, programs and texture filters as the photo: what the
    // rasteriser compiles depends on those and on whether a texture's sides are powers of two,
    // not on its size. A photo's never are (taken with 64 x 29, the first photo's first resolve
    // still compiled: 16 ms).
    const int width = 66;
    int height = std::clamp(width * warm_size.y / std::max(1, warm_size.x), 9, 255);
    if ((height & (height - 1)) == 0) ++height;
    const glm::ivec2 size{width, height};
    color_target tiny;
    if (tiny.ensure(size)) {
        const int draws = stats.draws_last_frame, free_rects = stats.shadow_free_rects_last_frame;
        const long long scene_pixels = stats.scene_pixels_last_frame;
        msaa = warm_samples;
        filter_scale = static_cast<float>(warm_size.x) / width;
        render_camera(cam, tiny.fbo(), size);
        filter_scale = 1.0f;
        msaa = 1;
        stats.draws_last_frame = draws;
        stats.shadow_free_rects_last_frame = free_rects;
        stats.scene_pixels_last_frame = scene_pixels;
        glFinish();
        forget_targets_of(size);
    }
    tiny.release();
    warm_samples = 1;
}

bool renderer::render_photo(world& w, glm::ivec2 size, const std::function<bool(const rows_reader& rows)>& take,
                            std::string& error) {
    impl& s = *m_impl;
    // A screen already at the photo's size (a window showing the scene at it while the shutter
    // waits) is drawn into. Otherwise the photo has a target of its own, kept with the scene and
    // effect targets of that size for the next photo (the studio's resident memory is no larger
    // for it: the rasteriser's freed pages stayed resident anyway), and the screen keeps the
    // working size. A photo of another size lets the last one's go first.
    if (s.photo_size != size) s.forget_photo_targets();
    s.photo_size = size;
    color_target& out = s.screen.size() == size ? s.screen : s.photo_out;
    bool read_failed = false;
    const rows_reader rows = [&](int first, int count, std::uint8_t* into) {
        if (first < 0 || count <= 0 || first + count > size.y) return false;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, out.fbo());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, size.y - first - count, size.x, count, GL_RGBA, GL_UNSIGNED_BYTE, into);
        read_failed = read_failed || glGetError() != GL_NO_ERROR;
        return !read_failed;
    };
    const bool drawn = s.draw_frame(w, out, size);
    const bool taken = drawn && take(rows);
    if (&out == &s.photo_out) glBindFramebuffer(GL_FRAMEBUFFER, s.screen.fbo());
    if (!drawn || read_failed) {
        error = "the renderer could not " + std::string(drawn ? "read back" : "draw") + " a " + std::to_string(size.x) +
                "x" + std::to_string(size.y) + " photo";
        return false;
    }
    return taken;
}

std::vector<std::uint8_t> renderer::read_screen_rgba() {
    impl& s = *m_impl;
    const glm::ivec2 size = s.screen.size();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    if (out.empty()) return out;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.screen.fbo());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

glm::ivec2 renderer::screen_size() const { return m_impl->screen.size(); }
GLuint renderer::screen_framebuffer() const { return m_impl->screen.fbo(); }

bool renderer::capture_png(const std::filesystem::path& file, std::string& error) {
    impl& s = *m_impl;
    const glm::ivec2 size = s.screen.size();
    if (size.x <= 0 || size.y <= 0) {
        error = "no frame has been rendered yet";
        return false;
    }
    s.readback.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.screen.fbo());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, s.readback.data());
    const std::vector<std::uint8_t> png =
        encode_png_rgba_as_rgb(s.readback.data(), size.x, size.y, static_cast<std::size_t>(size.x) * 4, true);
    if (png.empty()) {
        error = "PNG encoding of a " + std::to_string(size.x) + "x" + std::to_string(size.y) + " frame failed";
        return false;
    }
    return write_file_atomically(file, png, error);
}

void renderer::set_shadow_skipping(bool on) { m_impl->shadow_skipping = on; }
void renderer::set_scene_reuse(bool on) { m_impl->scene_reuse = on; }

void renderer::limit_light_varyings(int rows) {
    m_impl->free_light_rows = std::clamp(rows, 0, m_impl->most_light_rows);
    m_impl->lit_variants.clear();
    m_impl->lit_shadowed = m_impl->lit_unshadowed = nullptr;
}

void renderer::set_msaa_samples(int samples) {
    GLint most = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    m_impl->msaa = std::clamp(samples <= 1 ? 1 : samples <= 2 ? 2 : samples <= 4 ? 4 : 8, 1, std::max(1, most));
}

int renderer::msaa_samples() const { return m_impl->msaa; }

void renderer::prepare_photos(int samples, glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0) return;
    m_impl->warm_samples = std::clamp(samples, 1, 8);
    m_impl->warm_size = size;
}

std::uint64_t renderer::shadow_passes_drawn() const { return m_impl->shadows.passes_drawn(); }

render_stats renderer::stats() const {
    render_stats r = m_impl->stats;
    r.shadow_passes = m_impl->shadows.passes_drawn();
    r.shadow_texels = m_impl->shadows.texels_drawn();
    r.shadow_fits = m_impl->shadows.directional_fits();
    const glm::ivec2 atlas = m_impl->shadows.atlas_size();
    r.shadow_atlas_texels = static_cast<std::uint64_t>(atlas.x) * static_cast<std::uint64_t>(atlas.y);
    r.skinning_passes = m_impl->skins.skinning_passes();
    r.morph_blends = m_impl->skins.morph_blends();
    r.cast_copies = m_impl->skins.cast_copies();
    r.mesh_uploads = m_impl->meshes.uploads();
    return r;
}

// ---- a picture of one subject ----

namespace {
bool below(const node* n, const node& subject) {
    for (; n; n = n->parent())
        if (n == &subject) return true;
    return false;
}
}  // namespace

bool renderer::render_subject(world& w, camera& cam, const node& subject, std::string& error, subject_pass pass) {
    impl& s = *m_impl;
    const std::shared_ptr<render_texture> target = cam.target;
    const glm::ivec2 size = target ? glm::ivec2{target->width, target->height} : glm::ivec2{0};
    if (size.x <= 0 || size.y <= 0 || size.x > 4096 || size.y > 4096) {
        error = "the camera on '" + cam.owner().path() + "' has no usable render target";
        return false;
    }
    s.collect(w);
    std::erase_if(s.mesh_items, [&](const mesh_item& m) { return !below(m.owner, subject); });
    std::erase_if(s.skinned_items, [&](const skinned_item& m) { return !below(m.owner, subject); });
    s.line_items.clear();
    const bool rehearsal = pass == subject_pass::rehearsal;
    // A rehearsal holds the live pose: the frame's buffers skin it as the frame itself will.
    s.skin_key_salt = rehearsal ? 0 : std::uint64_t{1} << 63;
    s.prepare_draws(0);  // no casters: no shadow map is drawn for a picture
    s.skin_key_salt = 0;
    if (rehearsal)
        for (draw_item& d : s.draws) d.index_count = std::min<GLsizei>(d.index_count, 3);

    // The picture's lights go into the block for this draw only: the frame's block comes back
    // afterwards (its shadow matrices are only written when maps move). The shader variant is
    // chosen from the block, so it must hold the picture's lights first.
    const scene_block frame_block = s.block;
    const std::size_t light_count = std::min<std::size_t>(s.light_items.size(), max_lights);
    s.block.ambient = glm::vec4(linear_ambient(w), static_cast<float>(light_count));
    for (std::size_t i = 0; i < light_count; ++i) {
        const light_item& l = s.light_items[i];
        s.block.lights[i] = pack_light(*l.source, glm::vec3(l.world[3]), shine_direction(l.world), light_shadow_slot{});
    }
    const shaded_program* lit = s.lit_variant(light_count, false);
    s.lit_shadowed = s.lit_unshadowed = lit ? lit : &s.unlit;
    glBindBuffer(GL_UNIFORM_BUFFER, s.scene_ubo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(scene_block), &s.block);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    bool drawn = false;
    if (s.offscreen.ensure(size)) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.offscreen.fbo());
        glViewport(0, 0, size.x, size.y);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const bool post = cam.post_processing;
        const int samples = s.msaa;
        cam.post_processing = false;
        s.msaa = 1;
        s.render_camera(cam, s.offscreen.fbo(), size);
        cam.post_processing = post;
        s.msaa = samples;
        target->rgba.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.offscreen.fbo());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, target->rgba.data());
        if (!rehearsal) ++target->rendered_frames;
        drawn = true;
    } else {
        error = "cannot make a " + std::to_string(size.x) + "x" + std::to_string(size.y) + " picture target";
    }
    // The frame's own block goes back for whatever draws before the next frame.
    s.block = frame_block;
    glBindBuffer(GL_UNIFORM_BUFFER, s.scene_ubo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(scene_block), &s.block);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    leave_plain_gl_state(s.screen.fbo());
    return gl_check(*s.log, "subject picture") && drawn;
}

}  // namespace lumetta
