#include "platform/render/post_chain.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine_log.h"
#include "platform/color_math.h"
#include "platform/render/gl_context.h"
#include "platform/render/gl_program.h"
#include "platform/render/post_shaders.h"
#include "platform/scene/render_components.h"

namespace lumetta {

namespace {

using namespace post_shaders;

// ============================================================================================
// Tuning
// ============================================================================================

// The largest blur radius, as a fraction of the image height, so a photo at another resolution
// shows the same picture as the view. Bigger circles than this are clipped to it.
constexpr float max_blur_radius_of_height = 0.04f;
// The depth-of-field gather: a centre tap and a ring of six at this fraction of the blur radius.
// Each tap reads a coarser level of the source, whose texels are this fraction of the radius wide,
// so the taps overlap into a filled disc (a bright point turns into a soft disc, not a ring of
// dots) at a cost the CPU rasteriser can afford: every tap is a large part of a frame there (the
// gather is the chain's second dearest pass, about 1.4 ms a tap at 1067 x 600 on two cores).
// Six neighbours 60 degrees apart are 0.65 radius apart on the ring, still inside a tap's
// 0.7-radius texel, so the disc stays filled; eight cost a third more for no visible change.
constexpr int dof_ring_taps = 6;
constexpr float dof_ring_radius = 0.62f;
constexpr float dof_texel_of_radius = 0.7f;
constexpr int dof_taps = 1 + dof_ring_taps;
constexpr int dof_source_levels = 4;
// The bloom pyramid starts at half resolution and stops at this many levels or at 2 pixels.
constexpr int max_bloom_levels = 5;
// How many input sizes keep their intermediate targets (the view and an offscreen snapshot).
constexpr std::size_t cached_sizes = 3;

enum final_feature : unsigned {
    feature_dof = 1u << 0,
    feature_bloom = 1u << 1,
    feature_adjust = 1u << 2,
    feature_balance = 1u << 3,
    feature_vignette = 1u << 4,
    feature_contrast = 1u << 5,  // with adjust, when the contrast is not neutral
};

std::string final_defines(unsigned features) {
    std::string d;
    if (features & feature_dof) d += "#define DOF 1\n";
    if (features & feature_bloom) d += "#define BLOOM 1\n";
    if (features & feature_adjust) d += "#define ADJUST 1\n";
    if (features & feature_balance) d += "#define BALANCE 1\n";
    if (features & feature_vignette) d += "#define VIGNETTE 1\n";
    if (features & feature_contrast) d += "#define CONTRAST 1\n";
    return d;
}

// A float literal that GLSL reads back to the same value (the shortest text that round-trips).
std::string glsl_float(float v) {
    std::array<char, 32> text{};
    std::string s(text.data(), std::to_chars(text.data(), text.data() + text.size(), v).ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";  // "1" would be an int
    return s;
}

// The gather's constants: its taps (offset in units of the blur radius, and distance from the
// centre) and the source texel's size in units of the radius.
std::string gather_defines() {
    std::string kernel = "vec3[DOF_TAPS](vec3(0.0, 0.0, 0.0)";
    for (int i = 0; i < dof_ring_taps; ++i) {
        const float angle = 6.2831853f * (static_cast<float>(i) + 0.5f) / dof_ring_taps;
        kernel += ", vec3(" + glsl_float(dof_ring_radius * std::cos(angle)) + ", " +
                  glsl_float(dof_ring_radius * std::sin(angle)) + ", " + glsl_float(dof_ring_radius) + ")";
    }
    return "#define DOF_TAPS " + std::to_string(dof_taps) + "\n#define DOF_KERNEL " + kernel +
           ")\n#define DOF_TEXEL_OF_RADIUS " + glsl_float(dof_texel_of_radius) + "\n";
}

glm::ivec2 half_of(glm::ivec2 s) { return glm::max((s + 1) / 2, glm::ivec2(1)); }

// An offscreen colour target.
struct target {
    GLuint texture = 0;
    GLuint fbo = 0;
    glm::ivec2 size{0};
    int levels = 1;  // mip levels, the first at `size`

    bool create(glm::ivec2 s, GLenum internal_format, GLenum format, int mip_levels = 1) {
        size = s;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        levels = 0;
        glm::ivec2 l = s;
        while (levels < mip_levels) {
            glTexImage2D(GL_TEXTURE_2D, levels++, static_cast<GLint>(internal_format), l.x, l.y, 0, format,
                         GL_HALF_FLOAT, nullptr);
            if (l == glm::ivec2(1)) break;
            l = glm::max(l / 2, glm::ivec2(1));
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void destroy() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (texture) glDeleteTextures(1, &texture);
        fbo = texture = 0;
    }
};

// Everything the chain renders into for one input size. Depth of field's and bloom's targets are
// made the first time their effect runs at this size: a photo without depth of field does not
// carry its 12 MB of half-resolution targets.
struct size_targets {
    glm::ivec2 size{0};
    std::uint64_t last_used = 0;
    bool ok = false;
    bool has_dof = false, has_bloom = false;
    int tile = 1;  // half-resolution pixels per near-field tile
    target dof_pre, dof_near_rows, dof_near, dof_blur;
    GLuint gather_and_bloom_fbo = 0;  // dof_blur and bloom_down[0] together
    int bloom_levels = 0;
    std::array<target, max_bloom_levels> bloom_down{}, bloom_up{};  // bloom_up[0] is never drawn

    bool create(glm::ivec2 s, bool dof, bool bloom) {
        size = s;
        const glm::ivec2 half = half_of(s);
        if (dof && !has_dof) {
            has_dof = true;
            const float max_radius = max_blur_radius_of_height * static_cast<float>(s.y) * 0.5f;
            tile = std::max(1, static_cast<int>(std::ceil(max_radius)));
            const glm::ivec2 tiles = (half + tile - 1) / tile;
            if (!dof_pre.create(half, GL_RGBA16F, GL_RGBA, dof_source_levels) || !dof_blur.create(half, GL_RGBA16F, GL_RGBA) ||
                !dof_near_rows.create({tiles.x, half.y}, GL_R16F, GL_RED) || !dof_near.create(tiles, GL_R16F, GL_RED))
                return false;
        }
        if (bloom && !has_bloom) {
            has_bloom = true;
            glm::ivec2 level = half;
            for (int i = 0; i < max_bloom_levels; ++i) {
                if (i > 0 && (level.x < 2 || level.y < 2)) break;
                if (!bloom_down[i].create(level, GL_RGBA16F, GL_RGBA)) return false;
                if (i > 0 && !bloom_up[i].create(level, GL_RGBA16F, GL_RGBA)) return false;
                bloom_levels = i + 1;
                level = half_of(level);
            }
        }
        if (has_dof && has_bloom && !gather_and_bloom_fbo) {
            glGenFramebuffers(1, &gather_and_bloom_fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, gather_and_bloom_fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dof_blur.texture, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, bloom_down[0].texture, 0);
            const GLenum both[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
            glDrawBuffers(2, both);
            return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        return true;
    }
    void destroy() {
        if (gather_and_bloom_fbo) glDeleteFramebuffers(1, &gather_and_bloom_fbo);
        gather_and_bloom_fbo = 0;
        for (target* t : {&dof_pre, &dof_near_rows, &dof_near, &dof_blur}) t->destroy();
        for (auto& t : bloom_down) t.destroy();
        for (auto& t : bloom_up) t.destroy();
        has_dof = has_bloom = false;
        bloom_levels = 0;
    }
    // What the last step up blends with the first level: the upsampled rest of the pyramid.
    const target& bloom_coarse() const {
        if (bloom_levels >= 3) return bloom_up[1];
        return bloom_levels == 2 ? bloom_down[1] : bloom_down[0];
    }
    // Where the whole pyramid ends up at half resolution: a target free by then, so it needs no
    // target of its own (with depth of field, the gather's source; else over the first level,
    // which the last step works out again).
    const target& bloom_result() const { return bloom_levels >= 2 && has_dof ? dof_pre : bloom_down[0]; }
};

// Texture units. Each pass reads its inputs under these sampler names, one unit each.
enum unit : GLint {
    unit_color = 0, unit_depth = 1, unit_dof = 2, unit_bloom = 3,                              // final pass
    unit_src = 0, unit_near = 1, unit_src_texel = 2, unit_fine = 0, unit_coarse = 1,          // the others
};
constexpr GLint unit_count = 4;
constexpr std::pair<const char*, unit> sampler_units[] = {
    {"u_color", unit_color}, {"u_depth", unit_depth}, {"u_dof", unit_dof}, {"u_bloom_image", unit_bloom},
    {"u_src", unit_src}, {"u_near", unit_near}, {"u_fine", unit_fine},
    {"u_coarse", unit_coarse}, {"u_src_texel", unit_src_texel},
};

// A compiled pass with the uniform locations it sets each frame.
struct pass {
    std::unique_ptr<gl_program> program;
    GLint lens = -1, tile = -1, threshold = -1, blend = -1;
    GLint bloom = -1, adjust = -1, white = -1, vignette = -1, max_lod = -1;

    bool build(engine_log& log, const char* name, const char* fragment, const std::string& defines) {
        const std::string source = std::string(common_glsl) + fragment;
        program = gl_program::create(log, name, fullscreen_vs(source), source, defines);
        if (!program) return false;
        lens = program->uniform("u_lens");
        tile = program->uniform("u_tile");
        threshold = program->uniform("u_threshold");
        blend = program->uniform("u_blend");
        bloom = program->uniform("u_bloom");
        adjust = program->uniform("u_adjust");
        white = program->uniform("u_white");
        vignette = program->uniform("u_vignette");
        max_lod = program->uniform("u_max_lod");
        for (const auto& [name, u] : sampler_units) program->bind_sampler(name, u);
        return true;
    }
};

}  // namespace

// ============================================================================================
// post_chain
// ============================================================================================

struct post_chain::impl {
    engine_log* log = nullptr;
    GLuint vao = 0;
    GLuint linear_sampler = 0, nearest_sampler = 0, mip_sampler = 0;
    pass dof_prefilter, dof_near_rows, dof_near_columns, dof_gather, dof_gather_bloom;
    pass bloom_prefilter, bloom_down, bloom_up, bloom_last, bloom_last_from_color;
    std::map<unsigned, pass> finals;  // by feature set, compiled on first use
    std::vector<size_targets> sizes;
    std::uint64_t frame = 0;
    std::string last_problem;

    void problem(const std::string& text) {
        // Once per distinct problem, not once per frame.
        if (text == last_problem) return;
        last_problem = text;
        log->error("post_chain: " + text);
    }

    pass* final_pass(unsigned features) {
        auto found = finals.find(features);
        if (found != finals.end()) return found->second.program ? &found->second : nullptr;
        pass& p = finals[features];
        return p.build(*log, "post final", final_fs, final_defines(features)) ? &p : nullptr;
    }

    size_targets* targets_for(glm::ivec2 size, bool dof, bool bloom) {
        for (auto& t : sizes) {
            if (t.size == size) {
                t.last_used = frame;
                if (!t.ok) return nullptr;
                if ((dof && !t.has_dof) || (bloom && !t.has_bloom)) return add_targets(t, dof, bloom);
                return &t;
            }
        }
        if (sizes.size() >= cached_sizes) {
            auto oldest = std::min_element(sizes.begin(), sizes.end(),
                                           [](const size_targets& a, const size_targets& b) { return a.last_used < b.last_used; });
            oldest->destroy();
            sizes.erase(oldest);
        }
        size_targets& t = sizes.emplace_back();
        t.size = size;
        t.last_used = frame;
        return add_targets(t, dof, bloom);
    }

    size_targets* add_targets(size_targets& t, bool dof, bool bloom) {
        const glm::ivec2 size = t.size;
        // Errors left by earlier drawing must not count against the new targets.
        gl_check(*log, "post_chain: before creating targets (an earlier call failed)");
        t.ok = t.create(size, dof, bloom);
        t.ok = gl_check(*log, "post_chain: creating targets") && t.ok;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!t.ok) {
            t.destroy();  // kept as a failed entry so the attempt is not repeated every frame
            problem("cannot create half-float render targets for " + std::to_string(size.x) + "x" +
                    std::to_string(size.y) + "; depth of field and bloom are off");
            return nullptr;
        }
        return &t;
    }

    void bind(GLint u, GLuint texture, GLuint sampler) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindSampler(static_cast<GLuint>(u), sampler);
    }

    void draw(GLuint fbo, glm::ivec2 size) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, size.x, size.y);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    void draw_into(const target& t) { draw(t.fbo, t.size); }

    void set_lens(const pass& p, const post_inputs& in, const depth_of_field& dof) {
        const thin_lens lens{dof.focus_distance(), dof.focal_length(), dof.aperture()};
        const float height = static_cast<float>(in.size.y);
        // Diameter in full-resolution pixels to radius in half-resolution pixels: a quarter.
        const glm::vec2 line = circle_of_confusion_depth_line(lens, in.near_m, in.far_m, height) * 0.25f;
        glUniform3f(p.lens, line.x, line.y, max_blur_radius_of_height * height * 0.5f);
    }
    void set_threshold(const pass& p, const bloom_effect& bloom) {
        const float threshold = srgb_to_linear(bloom.threshold());
        glUniform2f(p.threshold, threshold, 0.5f * threshold);
    }

    void run_dof(const post_inputs& in, const depth_of_field& dof, const bloom_effect* bloom, size_targets& t) {
        dof_prefilter.program->use();
        set_lens(dof_prefilter, in, dof);
        bind(unit_color, in.hdr_color, linear_sampler);
        bind(unit_depth, in.depth, nearest_sampler);
        draw_into(t.dof_pre);

        dof_near_rows.program->use();
        glUniform1i(dof_near_rows.tile, t.tile);
        bind(unit_src, t.dof_pre.texture, nearest_sampler);
        draw_into(t.dof_near_rows);
        dof_near_columns.program->use();
        glUniform1i(dof_near_columns.tile, t.tile);
        bind(unit_src, t.dof_near_rows.texture, nearest_sampler);
        draw_into(t.dof_near);

        glActiveTexture(GL_TEXTURE0 + unit_src);
        glBindTexture(GL_TEXTURE_2D, t.dof_pre.texture);
        glGenerateMipmap(GL_TEXTURE_2D);
        const pass& gather = bloom ? dof_gather_bloom : dof_gather;
        gather.program->use();
        glUniform1i(gather.tile, t.tile);
        glUniform1f(gather.max_lod, static_cast<float>(t.dof_pre.levels - 1));
        if (bloom) set_threshold(gather, *bloom);
        bind(unit_src, t.dof_pre.texture, mip_sampler);
        bind(unit_src_texel, t.dof_pre.texture, nearest_sampler);
        bind(unit_near, t.dof_near.texture, nearest_sampler);
        if (bloom) draw(t.gather_and_bloom_fbo, t.dof_blur.size);
        else draw_into(t.dof_blur);
    }

    // The pyramid from its first level, which the gather or the prefilter has written.
    void run_bloom(const post_inputs& in, const bloom_effect& bloom, bool first_level_done, size_targets& t) {
        if (!first_level_done) {
            bloom_prefilter.program->use();
            set_threshold(bloom_prefilter, bloom);
            bind(unit_color, in.hdr_color, linear_sampler);
            draw_into(t.bloom_down[0]);
        }
        bloom_down.program->use();
        for (int i = 1; i < t.bloom_levels; ++i) {
            bind(unit_src, t.bloom_down[i - 1].texture, linear_sampler);
            draw_into(t.bloom_down[i]);
        }
        bloom_up.program->use();
        glUniform1f(bloom_up.blend, bloom_upsample_blend(bloom.scatter()));
        for (int i = t.bloom_levels - 2; i >= 1; --i) {
            const target& coarse = i + 1 == t.bloom_levels - 1 ? t.bloom_down[i + 1] : t.bloom_up[i + 1];
            bind(unit_fine, t.bloom_down[i].texture, nearest_sampler);  // read at its texel centres
            bind(unit_coarse, coarse.texture, linear_sampler);
            draw_into(t.bloom_up[i]);
        }
        // The last step up, at half resolution rather than in the final pass: one half-resolution
        // read there instead of two reads of two sizes, for less than that read costs here.
        if (t.bloom_levels < 2) return;
        const pass& last = first_level_done ? bloom_last : bloom_last_from_color;
        last.program->use();
        glUniform1f(last.blend, bloom_upsample_blend(bloom.scatter()));
        if (first_level_done) {
            bind(unit_fine, t.bloom_down[0].texture, nearest_sampler);  // read at its texel centres
        } else {
            set_threshold(last, bloom);
            bind(unit_color, in.hdr_color, linear_sampler);
        }
        bind(unit_coarse, t.bloom_coarse().texture, linear_sampler);
        draw_into(t.bloom_result());
    }
};

post_chain::post_chain() : m_impl(std::make_unique<impl>()) {}
post_chain::~post_chain() { release(); }

bool post_chain::init(engine_log& log) {
    release();
    impl& m = *m_impl;
    m.log = &log;
    const std::string taps = gather_defines();
    bool ok = m.dof_prefilter.build(log, "post dof prefilter", dof_prefilter_fs, "") &&
              m.dof_near_rows.build(log, "post dof near rows", dof_near_fs, "#define ROWS 1\n") &&
              m.dof_near_columns.build(log, "post dof near columns", dof_near_fs, "") &&
              m.dof_gather.build(log, "post dof gather", dof_gather_fs, taps) &&
              m.dof_gather_bloom.build(log, "post dof gather (bloom)", dof_gather_fs, taps + "#define BLOOM_OUT 1\n") &&
              m.bloom_prefilter.build(log, "post bloom prefilter", bloom_prefilter_fs, "") &&
              m.bloom_down.build(log, "post bloom down", bloom_down_fs, "") &&
              m.bloom_up.build(log, "post bloom up", bloom_up_fs, "") &&
              m.bloom_last.build(log, "post bloom last", bloom_up_fs, "#define LAST 1\n") &&
              m.bloom_last_from_color.build(log, "post bloom last (colour)", bloom_up_fs,
                                            "#define LAST 1\n#define FROM_COLOR 1\n") &&
              m.final_pass(0) != nullptr;
    if (!ok) {
        log.error("post_chain: shaders failed; the picture effects are off");
        release();
        return false;
    }

    glGenVertexArrays(1, &m.vao);
    glGenSamplers(1, &m.linear_sampler);
    glGenSamplers(1, &m.nearest_sampler);
    glGenSamplers(1, &m.mip_sampler);
    for (GLuint s : {m.linear_sampler, m.nearest_sampler, m.mip_sampler}) {
        const GLint filter = s == m.nearest_sampler ? GL_NEAREST : GL_LINEAR;
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, s == m.mip_sampler ? GL_LINEAR_MIPMAP_NEAREST : filter);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, GL_NONE);  // depth is read as a value
    }
    if (!gl_check(log, "post_chain::init")) {
        release();
        return false;
    }
    return true;
}

void post_chain::run(const post_inputs& in) {
    impl& m = *m_impl;
    if (!m.log || !m.vao) return;  // not initialised: init() has logged why
    ++m.frame;
    if (!in.hdr_color || in.size.x <= 0 || in.size.y <= 0 || in.output_rect.z <= 0 || in.output_rect.w <= 0) {
        m.problem("nothing to process (colour " + std::to_string(in.hdr_color) + ", size " + std::to_string(in.size.x) +
                  "x" + std::to_string(in.size.y) + ", output " + std::to_string(in.output_rect.z) + "x" +
                  std::to_string(in.output_rect.w) + ")");
        return;
    }

    const post_profile* profile = in.profile;
    const depth_of_field* dof = profile && profile->depth && profile->depth->active ? &*profile->depth : nullptr;
    if (dof && !in.depth) {
        m.problem("depth of field without a depth texture; skipped");
        dof = nullptr;
    }
    // Zero bloom intensity and zero vignette intensity change nothing: their passes are skipped too.
    const bloom_effect* bloom =
        profile && profile->bloom && profile->bloom->active && profile->bloom->intensity() > 0.0f ? &*profile->bloom : nullptr;
    const color_grade grade = make_color_grade(profile && profile->color ? &*profile->color : nullptr,
                                               profile && profile->white ? &*profile->white : nullptr);
    const vignette_effect* vignette =
        profile && profile->vignette && profile->vignette->active && profile->vignette->intensity() > 0.0f
            ? &*profile->vignette
            : nullptr;

    size_targets* t = nullptr;
    if (dof || bloom) {
        t = m.targets_for(in.size, dof != nullptr, bloom != nullptr);
        if (!t) {  // logged; the colour pass alone still gives a picture
            dof = nullptr;
            bloom = nullptr;
        }
    }

    unsigned features = 0;
    if (dof) features |= feature_dof;
    if (bloom) features |= feature_bloom;
    if (grade.adjust) features |= feature_adjust;
    if (grade.adjust && grade.contrast != 1.0f) features |= feature_contrast;
    if (grade.balance) features |= feature_balance;
    if (vignette) features |= feature_vignette;
    pass* final = m.final_pass(features);
    if (!final) {
        m.problem("final pass for effect set " + std::to_string(features) + " did not compile; tone map only");
        final = m.final_pass(0);
        if (!final) return;
        features = 0;
        dof = nullptr;
        bloom = nullptr;
        vignette = nullptr;
    }

    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(m.vao);

    if (dof) m.run_dof(in, *dof, bloom, *t);
    if (bloom) m.run_bloom(in, *bloom, dof != nullptr, *t);

    final->program->use();
    // One scene pixel per output pixel needs no filtering, and filtering costs on a CPU rasteriser.
    const bool one_to_one = in.size == glm::ivec2(in.output_rect.z, in.output_rect.w);
    m.bind(unit_color, in.hdr_color, one_to_one ? m.nearest_sampler : m.linear_sampler);
    if (dof) {
        m.set_lens(*final, in, *dof);
        m.bind(unit_depth, in.depth, m.nearest_sampler);
        m.bind(unit_dof, t->dof_blur.texture, m.linear_sampler);
    }
    if (bloom) {
        const glm::vec3 scale = bloom->intensity() * bloom_tint_linear(bloom->tint());
        glUniform3f(final->bloom, scale.r, scale.g, scale.b);
        m.bind(unit_bloom, t->bloom_result().texture, m.linear_sampler);
    }
    if (grade.adjust) glUniform3f(final->adjust, grade.exposure, grade.contrast, grade.saturation);
    if (grade.balance) {
        const glm::mat3 white = grade.adjust ? grade.white * grade.exposure : grade.white;
        glUniformMatrix3fv(final->white, 1, GL_FALSE, &white[0][0]);
    }
    if (vignette) {
        const float aspect = static_cast<float>(in.output_rect.z) / static_cast<float>(in.output_rect.w);
        glUniform3f(final->vignette, vignette->intensity() * 3.0f, vignette->smoothness() * 5.0f, aspect);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, in.output_fbo);
    glViewport(in.output_rect.x, in.output_rect.y, in.output_rect.z, in.output_rect.w);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // Samplers override texture state: leave none bound for the renderer's own textures.
    for (GLint u = unit_count - 1; u >= 0; --u) {
        glBindSampler(static_cast<GLuint>(u), 0);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

void post_chain::forget_size(glm::ivec2 size) {
    auto& sizes = m_impl->sizes;
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        if (it->size == size) {
            it->destroy();
            sizes.erase(it);
            return;
        }
}

void post_chain::release() {
    impl& m = *m_impl;
    for (auto& t : m.sizes) t.destroy();
    m.sizes.clear();
    m.finals.clear();
    for (pass* p : {&m.dof_prefilter, &m.dof_near_rows, &m.dof_near_columns, &m.dof_gather, &m.dof_gather_bloom,
                    &m.bloom_prefilter, &m.bloom_down, &m.bloom_up, &m.bloom_last, &m.bloom_last_from_color})
        p->program.reset();
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.linear_sampler) glDeleteSamplers(1, &m.linear_sampler);
    if (m.mip_sampler) glDeleteSamplers(1, &m.mip_sampler);
    if (m.nearest_sampler) glDeleteSamplers(1, &m.nearest_sampler);
    m.vao = m.linear_sampler = m.nearest_sampler = m.mip_sampler = 0;
    m.last_problem.clear();
}

}  // namespace lumetta
