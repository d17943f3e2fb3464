#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "headless_gl_test.h"
#include "platform/color_math.h"
#include "platform/render/post_chain.h"
#include "platform/scene/render_components.h"

namespace lumetta {
namespace {

constexpr int width = 64;
constexpr int height = 48;
// One pair of planes serves both set_distance, which encodes depth, and run, which hands them to
// the chain; if they differed, stored depths would stand for other distances.
constexpr float near_m = 0.1f;
constexpr float far_m = 100.0f;

// A synthetic scene pass (HDR colour and depth) fed through the chain into an RGBA8 target.
class post_chain_test : public testing::headless_gl_test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(headless_gl_test::SetUp());
        chain = std::make_unique<post_chain>();
        ASSERT_TRUE(chain->init(log)) << join(log.recent());
        colors.assign(width * height, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        depths.assign(width * height, 1.0f);
        glGenTextures(1, &hdr);
        glGenTextures(1, &depth);
        glGenTextures(1, &out_texture);
        glBindTexture(GL_TEXTURE_2D, out_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, out_size.x, out_size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &out_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, out_texture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    void TearDown() override {
        if (!context) return;
        chain.reset();
        glDeleteFramebuffers(1, &out_fbo);
        GLuint textures[] = {hdr, depth, out_texture};
        glDeleteTextures(3, textures);
        EXPECT_TRUE(gl_check(log, "post_chain_test")) << join(log.recent());
    }

    static std::string join(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }

    // Colours are linear light and may exceed 1, as in a real HDR scene; alpha is fixed at 1. Row
    // 0 is the bottom of the picture, as in the read-back.
    void fill(const std::function<glm::vec3(int x, int y)>& color) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) colors[y * width + x] = glm::vec4(color(x, y), 1.0f);
    }
    void set_distance(const std::function<float(int x, int y)>& distance_m) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) depths[y * width + x] = depth01_at(distance_m(x, y), near_m, far_m);
    }

    // Uploads the scene, runs the chain with `profile` and reads the whole output back.
    void run(const post_profile* profile, glm::ivec4 rect = {0, 0, width, height}) {
        glBindTexture(GL_TEXTURE_2D, hdr);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, colors.data());
        glBindTexture(GL_TEXTURE_2D, depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        // Nothing stays bound here: the chain has to find its inputs through post_inputs.
        glBindTexture(GL_TEXTURE_2D, 0);
        post_inputs in;
        in.hdr_color = hdr;
        in.depth = depth;
        in.size = {width, height};
        in.near_m = near_m;
        in.far_m = far_m;
        in.fov_deg = 40.0f;
        in.profile = profile;
        in.output_fbo = out_fbo;
        in.output_rect = rect;
        chain->run(in);
        read_back();
    }
    void read_back() {
        // The whole output is read, not just the rectangle drawn, so pixels outside it can be
        // checked too. Four bytes per pixel keep the rows free of padding at GL's default pack
        // alignment. The ASSERT below leaves this helper only, and the calling test carries on.
        pixels.assign(out_size.x * out_size.y * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glReadPixels(0, 0, out_size.x, out_size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        ASSERT_TRUE(gl_check(log, "post_chain_test run")) << join(log.recent());
    }
    glm::vec3 px(int x, int y) const {
        // No bounds check: x and y must lie inside out_size. Results are code values from 0 to
        // 255, without alpha.
        const std::uint8_t* p = &pixels[(y * out_size.x + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Mean of a block of output pixels, code values 0..255.
    glm::vec3 mean(int x0, int y0, int x1, int y1) const {
        // x1 and y1 are excluded: (30, 22, 34, 26) averages 4 x 4 = 16 pixels. An empty block
        // would divide by zero.
        glm::vec3 sum(0.0f);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += px(x, y);
        return sum / static_cast<float>((x1 - x0) * (y1 - y0));
    }
    // Spread of the green channel over a block: how much detail survives.
    float detail(int x0, int y0, int x1, int y1) const {
        // This is the standard deviation: a flat block gives 0, and stripes alternating equally
        // between values a and b give half their difference.
        const float m = mean(x0, y0, x1, y1).g;
        float var = 0.0f;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) var += (px(x, y).g - m) * (px(x, y).g - m);
        return std::sqrt(var / static_cast<float>((x1 - x0) * (y1 - y0)));
    }
    // Code values the reference maths gives for the scene colour at a pixel.
    glm::vec3 expected(const color_grade& grade, int x, int y) const {
        // Left unrounded, so a comparison with stored bytes needs a tolerance of at least half a
        // code value.
        return linear_to_srgb(apply_color_grade(grade, glm::vec3(colors[y * width + x]))) * 255.0f;
    }
    // The effects are present but inactive, so a test can write through p.bloom-> or *p.depth at
    // once; on a default profile it has to emplace them first.
    static post_profile all_off() {
        post_profile p;
        p.color.emplace().active = false;
        p.bloom.emplace().active = false;
        p.depth.emplace().active = false;
        p.white.emplace().active = false;
        p.vignette.emplace().active = false;
        return p;
    }

    std::unique_ptr<post_chain> chain;
    glm::ivec2 out_size{width, height};
    std::vector<glm::vec4> colors;
    std::vector<float> depths;
    std::vector<std::uint8_t> pixels;
    GLuint hdr = 0, depth = 0, out_texture = 0, out_fbo = 0;
};

// A scene with every kind of value: dark, mid, bright, over-bright, saturated.
glm::vec3 test_card(int x, int y) {
    // Divided by width - 1 so that the last column reaches exactly 1.
    const float t = static_cast<float>(x) / (width - 1);
    // The integer division comes first, so y = 17 gives 2. The 48 rows make bands 0 to 5, and the
    // default case takes the last one.
    const float band = static_cast<float>(y / 8);
    switch (static_cast<int>(band)) {
        case 0: return glm::vec3(t * t * 0.3f);
        case 1: return glm::vec3(t * 1.2f);
        case 2: return glm::vec3(t * 8.0f);
        case 3: return glm::vec3(0.9f * t, 0.3f, 0.05f + 0.2f * (1.0f - t));
        case 4: return glm::vec3(0.05f, 0.6f * t, 0.8f);
        default: return glm::vec3(4.0f * t, 1.5f, 0.2f);
    }
}

// Scanning stops once five values have failed, so a broken effect does not flood the output. The
// count is tested per pixel, not per channel: with four failures so far, a pixel wrong in three
// channels brings it to seven. The failures are non-fatal, so the caller goes on to its next case.
void expect_matches(const std::function<glm::vec3(int, int)>& got,
                    const std::function<glm::vec3(int, int)>& want, float tolerance, const std::string& what) {
    int failures = 0;
    for (int y = 0; y < height && failures < 5; ++y)
        for (int x = 0; x < width && failures < 5; ++x) {
            const glm::vec3 g = got(x, y), w = want(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(g[c] - w[c]) > tolerance) {
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " channel " << c << " is " << g[c]
                                  << ", expected " << w[c];
                    ++failures;
                }
        }
}

// ---- tone map only ----

TEST_F(post_chain_test, with_no_effect_running_only_tone_maps_and_encodes) {
    fill(test_card);
    const color_grade none{};
    post_profile neutral;  // present and active, but each at its neutral setting
    neutral.color.emplace();
    neutral.white.emplace();
    neutral.bloom.emplace().set_intensity(0.0f);
    neutral.vignette.emplace().set_intensity(0.0f);
    const post_profile off = all_off();
    // Three ways of having nothing to do must give the same picture: no profile, inactive effects,
    // and active effects at neutral settings. The neutral profile leaves depth unset.
    for (const post_profile* p : std::vector<const post_profile*>{nullptr, &off, &neutral}) {
        run(p);
        // The reference rounds; the dither adds at most half a code value.
        expect_matches([&](int x, int y) { return px(x, y); }, [&](int x, int y) { return expected(none, x, y); },
                       1.01f, p == nullptr ? "no profile" : p == &off ? "all off" : "neutral");
    }
}

TEST_F(post_chain_test, writes_only_inside_the_output_rectangle) {
    fill([](int, int) { return glm::vec3(0.5f); });
    // Magenta can't come from a grey scene, so any pixel that keeps it was not written. run does
    // not clear the target itself.
    glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The rectangle is x, y, width, height: it covers columns 10 to 39 and rows 6 to 25. So (39,
    // 25) is the last pixel inside, while (40, 25) and (20, 26) are the first ones outside.
    run(nullptr, {10, 6, 30, 20});
    const float grey = linear_to_srgb(tone_map(glm::vec3(0.5f)).r) * 255.0f;
    EXPECT_NEAR(px(10, 6).g, grey, 1.01f);
    EXPECT_NEAR(px(39, 25).g, grey, 1.01f);
    for (const glm::ivec2 p : {glm::ivec2(9, 6), glm::ivec2(40, 25), glm::ivec2(20, 5), glm::ivec2(20, 26)}) {
        EXPECT_EQ(px(p.x, p.y), glm::vec3(255.0f, 0.0f, 255.0f)) << p.x << "," << p.y;
    }
}

TEST_F(post_chain_test, leaves_no_sampler_bound_and_its_output_current) {
    fill(test_card);
    post_profile p;
    // Depth of field and bloom are both set up, so the state is checked after their passes and not
    // just after a plain tone map.
    p.depth.emplace().set_aperture(1.0f);
    p.bloom.emplace().set_intensity(1.0f);
    run(&p, {4, 2, 50, 40});
    // Run again without reading back, so nothing after the chain touches the state.
    post_inputs in;
    // The planes and field of view keep their defaults, because this run is checked for the state
    // it leaves and not for its picture.
    in.hdr_color = hdr;
    in.depth = depth;
    in.size = {width, height};
    in.profile = &p;
    in.output_fbo = out_fbo;
    in.output_rect = {4, 2, 50, 40};
    chain->run(in);
    for (GLuint unit = 0; unit < 8; ++unit) {
        // Starts at -1 so that a query which writes nothing can't pass for an unbound sampler.
        GLint sampler = -1;
        // The sampler binding belongs to the active unit, so each unit must be selected before the
        // query.
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        EXPECT_EQ(sampler, 0) << "unit " << unit;  // else the renderer's own texture filtering is overridden
    }
    GLint fbo = -1, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(static_cast<GLuint>(fbo), out_fbo);
    EXPECT_EQ(glm::ivec4(viewport[0], viewport[1], viewport[2], viewport[3]), glm::ivec4(4, 2, 50, 40));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// ---- colour adjustments and white balance ----

TEST_F(post_chain_test, colour_pass_follows_the_reference_maths) {
    fill(test_card);
    struct row {
        const char* name;
        float exposure, contrast, saturation, temperature, tint;
    };
    // The first seven rows move one setting each, so a failure points at its stage. The eighth
    // moves temperature and tint together, and the last moves all five, where the order of the
    // steps counts too.
    const row rows[] = {
        {"exposure +1", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},     {"exposure -2", -2.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"contrast +60", 0.0f, 60.0f, 0.0f, 0.0f, 0.0f},   {"contrast -80", 0.0f, -80.0f, 0.0f, 0.0f, 0.0f},
        {"saturation -100", 0.0f, 0.0f, -100.0f, 0.0f, 0.0f}, {"saturation +70", 0.0f, 0.0f, 70.0f, 0.0f, 0.0f},
        {"warm", 0.0f, 0.0f, 0.0f, 60.0f, 0.0f},           {"cool magenta", 0.0f, 0.0f, 0.0f, -70.0f, 40.0f},
        {"everything", 0.5f, 25.0f, -30.0f, 30.0f, -20.0f},
    };
    for (const row& r : rows) {
        post_profile p;
        auto& c = p.color.emplace();
        c.set_post_exposure(r.exposure);
        c.set_contrast(r.contrast);
        c.set_saturation(r.saturation);
        auto& w = p.white.emplace();
        w.set_temperature(r.temperature);
        w.set_tint(r.tint);
        run(&p);
        // Built from the same settings objects the chain has just drawn with, so picture and
        // reference share their input.
        const color_grade grade = make_color_grade(&c, &w);
        // Half floats in the scene texture and GPU pow/log2 cost a code value or so more than rounding.
        expect_matches([&](int x, int y) { return px(x, y); }, [&](int x, int y) { return expected(grade, x, y); },
                       2.01f, r.name);
    }
}

TEST_F(post_chain_test, exposure_brightens_and_no_saturation_gives_grey) {
    fill([](int x, int) { return glm::vec3(0.6f, 0.25f, 0.08f) * (0.2f + static_cast<float>(x) / width); });
    post_profile p;
    auto& c = p.color.emplace();
    run(&p);
    const glm::vec3 before = mean(0, 0, width, height);
    // c refers into p, so a setter is enough to change what the next run draws.
    c.set_post_exposure(1.0f);
    run(&p);
    const glm::vec3 brighter = mean(0, 0, width, height);
    EXPECT_GT(brighter.r, before.r + 20.0f);
    EXPECT_GT(brighter.g, before.g + 20.0f);
    // Back to neutral, so the grey below is due to saturation alone.
    c.set_post_exposure(0.0f);
    c.set_saturation(-100.0f);
    run(&p);
    // The scene does not vary with y, so one row stands for the picture; steps of 7 visit ten
    // brightness levels from column 0 to 63.
    for (int x = 0; x < width; x += 7) {
        const glm::vec3 v = px(x, 20);
        EXPECT_NEAR(v.r, v.g, 1.0f) << x;
        EXPECT_NEAR(v.g, v.b, 1.0f) << x;
    }
}

TEST_F(post_chain_test, white_balance_temperature_moves_red_against_blue) {
    fill([](int, int) { return glm::vec3(0.4f); });
    post_profile p;
    auto& w = p.white.emplace();
    struct row { float temperature; bool warmer; };
    for (const row r : {row{50.0f, true}, row{100.0f, true}, row{-50.0f, false}, row{-100.0f, false}}) {
        w.set_temperature(r.temperature);
        run(&p);
        const glm::vec3 v = mean(0, 0, width, height);
        if (r.warmer) {
            EXPECT_GT(v.r, v.b + 10.0f) << r.temperature;
        } else {
            EXPECT_LT(v.r, v.b - 10.0f) << r.temperature;
        }
    }
    // The temperature is still -100 from the last row, so only the active flag can keep the
    // picture neutral.
    w.active = false;  // off: grey stays grey whatever the setting
    run(&p);
    const glm::vec3 v = mean(0, 0, width, height);
    EXPECT_NEAR(v.r, v.b, 0.5f);
}

// ---- vignette ----

TEST_F(post_chain_test, vignette_darkens_the_corners_and_leaves_the_centre) {
    fill([](int, int) { return glm::vec3(0.5f); });
    post_profile p = all_off();
    run(&p);
    // A copy, because the next run overwrites pixels.
    const std::vector<std::uint8_t> plain = pixels;
    p.vignette->active = true;
    p.vignette->set_intensity(0.45f);
    p.vignette->set_smoothness(0.4f);
    run(&p);
    const glm::vec3 centre = mean(30, 22, 34, 26);
    // The index picks the green byte of pixel (32, 24), the middle of the block averaged into
    // centre.
    EXPECT_NEAR(centre.g, plain[(24 * width + 32) * 4 + 1], 1.0f);
    for (const glm::ivec2 corner : {glm::ivec2(0, 0), glm::ivec2(width - 1, 0), glm::ivec2(0, height - 1),
                                    glm::ivec2(width - 1, height - 1)})
        EXPECT_LT(px(corner.x, corner.y).g, 0.6f * centre.g) << corner.x << "," << corner.y;
    // Round: as dark at the same pixel distance to the right as up from the centre.
    EXPECT_NEAR(px(32 + 20, 24).g, px(32, 24 + 20).g, 3.0f);
    // Without this, two pixels that were not darkened at all would pass the roundness check above.
    // An oval fitted to the picture would fail that check, since 20 pixels is 20/24 of the half
    // height but just 20/32 of the half width.
    EXPECT_LT(px(32 + 20, 24).g, centre.g - 5.0f);
}

// ---- bloom ----

TEST_F(post_chain_test, bloom_spreads_light_above_the_threshold_only) {
    // The dot is 2 x 2 pixels in the middle of the picture, on a nearly black ground where even a
    // faint halo shows.
    const auto dot_at = [&](float value) {
        fill([&](int x, int y) {
            return (x >= 31 && x <= 32 && y >= 23 && y <= 24) ? glm::vec3(value) : glm::vec3(0.02f);
        });
    };
    post_profile p = all_off();
    auto& b = *p.bloom;
    b.set_threshold(1.0f);
    b.set_intensity(1.0f);
    b.set_scatter(0.7f);

    // A dim dot (below the threshold and its soft knee): bloom on or off gives the same picture.
    dot_at(0.45f);
    run(&p);
    const std::vector<std::uint8_t> without = pixels;
    b.active = true;
    run(&p);
    EXPECT_EQ(pixels, without);

    // A bright dot gains a halo that fades with distance.
    dot_at(60.0f);
    b.active = false;
    run(&p);
    // The same pixel with bloom off is the baseline that the halo must rise above.
    const float dark_ring = px(32 + 4, 24).g;
    b.active = true;
    run(&p);
    // Samples at 4, 8 and 16 pixels right of column 32, all outside the dot itself.
    const float near_ring = px(32 + 4, 24).g, mid_ring = px(32 + 8, 24).g, far_ring = px(32 + 16, 24).g;
    EXPECT_GT(near_ring, dark_ring + 15.0f);
    EXPECT_GT(near_ring, mid_ring);
    EXPECT_GT(mid_ring, far_ring);
    EXPECT_GT(far_ring, dark_ring);

    // Wider scatter carries more light far out; the tint colours the halo.
    b.set_scatter(0.1f);
    run(&p);
    const float tight_far = px(32 + 12, 24).g;
    b.set_scatter(0.95f);
    run(&p);
    EXPECT_GT(px(32 + 12, 24).g, tight_far + 2.0f);
    // The dot is white and the ground grey, so a red excess in the halo can come only from the
    // tint.
    b.set_tint({1.0f, 0.2f, 0.1f, 1.0f});
    run(&p);
    const glm::vec3 halo = px(32 + 5, 24);
    EXPECT_GT(halo.r, halo.b + 10.0f);
}

TEST_F(post_chain_test, bloom_is_not_poisoned_by_a_non_finite_pixel) {
    fill([](int, int) { return glm::vec3(0.3f); });
    post_profile p = all_off();
    p.bloom->active = true;
    p.bloom->set_threshold(0.5f);
    p.bloom->set_intensity(1.0f);
    run(&p);
    // The scene is flat and the vignette is off, so this one value is also what pixel (60, 44)
    // must show.
    const glm::vec3 clean = px(5, 5);
    // Red is NaN and green infinite, with blue left finite. Any average that takes in a NaN
    // becomes NaN, so a blur could carry this one texel far across the picture; the two probes sit
    // well away from it and must not change by a single code value.
    colors[20 * width + 40] = glm::vec4(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                        1.0f, 1.0f);
    run(&p);
    EXPECT_EQ(px(5, 5), clean);
    EXPECT_EQ(px(60, 44), clean);
}

// ---- depth of field ----

TEST_F(post_chain_test, bloom_is_the_same_whether_the_depth_of_field_or_its_own_pass_makes_its_first_level) {
    // A bright dot on a dim field, all of it in focus: the depth of field leaves the picture sharp
    // and its gather gives bloom's first level, where bloom alone makes it from the scene colour.
    fill([](int x, int y) {
        return (x >= 31 && x <= 32 && y >= 23 && y <= 24) ? glm::vec3(60.0f) : glm::vec3(0.02f, 0.3f, 0.1f);
    });
    set_distance([](int, int) { return 2.0f; });
    post_profile p = all_off();
    p.bloom->active = true;
    p.bloom->set_intensity(1.0f);
    p.bloom->set_scatter(0.7f);
    run(&p);
    const std::vector<std::uint8_t> bloom_alone = pixels;
    ASSERT_GT(px(32 + 8, 24).r, px(4, 4).r + 5.0f);  // the halo reaches this far

    p.depth->active = true;
    p.depth->set_focus_distance(2.0f);
    run(&p);
    const auto alone = [&](int x, int y) {
        const std::uint8_t* c = &bloom_alone[(y * width + x) * 4];
        return glm::vec3(c[0], c[1], c[2]);
    };
    expect_matches([&](int x, int y) { return px(x, y); }, alone, 1.0f, "bloom with the depth of field in focus");

    // Switched off again, the depth of field's targets stay for this size: bloom is as it was.
    p.depth->active = false;
    run(&p);
    EXPECT_EQ(pixels, bloom_alone);
}

TEST_F(post_chain_test, depth_of_field_blurs_away_from_the_focus_and_keeps_it_sharp) {
    // Three bands of fine stripes: near (0.6 m), in focus (2 m), far (30 m).
    fill([](int x, int) { return glm::vec3(x % 2 ? 0.7f : 0.05f); });
    // Columns 0 to 20 are near, 21 to 42 in focus and 43 to 63 far.
    set_distance([](int x, int) { return x < 21 ? 0.6f : x < 43 ? 2.0f : 30.0f; });
    post_profile p = all_off();
    run(&p);
    // Each block is 12 columns wide, so it holds as many dark stripes as bright ones, and stays
    // five columns clear of the borders between bands, where blur mixes neighbours.
    const float near_sharp = detail(4, 4, 16, 44), focus_sharp = detail(26, 4, 38, 44), far_sharp = detail(48, 4, 60, 44);
    // The later checks are ratios to these values and would mean little if the stripes had no
    // contrast to begin with.
    ASSERT_GT(focus_sharp, 50.0f);

    auto& d = *p.depth;
    d.active = true;
    d.set_focus_distance(2.0f);
    d.set_focal_length(85.0f);
    d.set_aperture(1.4f);
    run(&p);
    EXPECT_NEAR(detail(26, 4, 38, 44), focus_sharp, 0.05f * focus_sharp);
    EXPECT_LT(detail(4, 4, 16, 44), 0.3f * near_sharp);
    EXPECT_LT(detail(48, 4, 60, 44), 0.3f * far_sharp);
    // Blurring averages light, not code values: the stripes become their linear mean.
    const float blended = linear_to_srgb(tone_map(glm::vec3(0.5f * (0.05f + 0.7f))).g) * 255.0f;
    // The mean is 0.5 * (0.05 + 0.7) = 0.375 in linear light, tone mapped and encoded only
    // afterwards.
    EXPECT_NEAR(mean(48, 4, 60, 44).g, blended, 4.0f);
    EXPECT_NEAR(mean(4, 4, 16, 44).g, blended, 4.0f);

    // Focused far away, the far band turns sharp and the middle one blurs.
    d.set_focus_distance(30.0f);
    run(&p);
    EXPECT_NEAR(detail(48, 4, 60, 44), far_sharp, 0.05f * far_sharp);
    EXPECT_LT(detail(26, 4, 38, 44), 0.5f * focus_sharp);

    // A slow lens stopped down keeps everything sharp.
    d.set_focal_length(20.0f);
    // Focus stays at 30 m, so the band at 2 m is sharp because of the lens and not the focus. For
    // a thin lens the blur grows roughly with focal length squared over the f-number: 85 * 85 /
    // 1.4 is about 5161, 20 * 20 / 32 just 12.5.
    d.set_aperture(32.0f);
    run(&p);
    EXPECT_NEAR(detail(26, 4, 38, 44), focus_sharp, 0.05f * focus_sharp);
}

// A blurred object in front of the focus spreads over the sharp pixels beside it (its light reaches
// past its own outline), but no further than its blur.
TEST_F(post_chain_test, a_near_object_blurs_over_the_sharp_pixels_beside_it) {
    fill([](int x, int) { return glm::vec3(x < 21 ? 3.0f : 0.02f); });
    set_distance([](int x, int) { return x < 21 ? 0.6f : 2.0f; });
    post_profile p = all_off();
    run(&p);
    const std::vector<std::uint8_t> sharp = pixels;
    auto sharp_g = [&](int x, int y) { return static_cast<float>(sharp[(y * out_size.x + x) * 4 + 1]); };

    auto& d = *p.depth;
    d.active = true;
    d.set_focus_distance(2.0f);
    d.set_focal_length(85.0f);
    d.set_aperture(1.4f);
    run(&p);
    for (int y : {4, 24, 43}) {
        EXPECT_GT(px(23, y).g, sharp_g(23, y) + 8.0f) << "row " << y;  // just past the outline: covered
        EXPECT_EQ(px(30, y).g, sharp_g(30, y)) << "row " << y;          // beyond the blur: untouched
    }
}

TEST_F(post_chain_test, keeps_its_picture_across_frames_and_input_sizes) {
    fill(test_card);
    post_profile p;
    p.bloom.emplace().set_intensity(0.5f);
    p.depth.emplace().set_aperture(1.0f);
    p.vignette.emplace().set_intensity(0.3f);
    run(&p);
    const std::vector<std::uint8_t> first = pixels;
    run(&p);
    // Exact equality: a frame must not depend on what an earlier one left in the chain's own
    // targets.
    EXPECT_EQ(pixels, first);

    // Another camera with its own, smaller image in between (as an offscreen snapshot does).
    const glm::ivec2 small{24, 18};
    std::vector<glm::vec4> grey(small.x * small.y, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    std::vector<float> far(small.x * small.y, 1.0f);
    GLuint small_textures[2];
    glGenTextures(2, small_textures);
    glBindTexture(GL_TEXTURE_2D, small_textures[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, small.x, small.y, 0, GL_RGBA, GL_FLOAT, grey.data());
    glBindTexture(GL_TEXTURE_2D, small_textures[1]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, small.x, small.y, 0, GL_DEPTH_COMPONENT, GL_FLOAT, far.data());
    post_inputs in;
    in.hdr_color = small_textures[0];
    in.depth = small_textures[1];
    in.size = small;
    in.profile = &p;
    in.output_fbo = out_fbo;
    // The small picture goes to the lower-left corner of the same output; the rest keeps the
    // previous frame.
    in.output_rect = {0, 0, small.x, small.y};
    chain->run(in);
    glDeleteTextures(2, small_textures);
    // Still the full 64 x 48 output, so px goes on indexing by out_size. The probe below is (12,
    // 9), the centre of the small picture, where the vignette should not darken.
    read_back();
    EXPECT_NEAR(px(small.x / 2, small.y / 2).g, linear_to_srgb(tone_map(glm::vec3(0.5f)).r) * 255.0f, 1.01f);

    // Returning to the first size must leave no trace of the smaller picture.
    run(&p);
    EXPECT_EQ(pixels, first);
}

// Each effect's targets are made when it first runs at a size: one switched on later at a size
// the chain already knows draws as if it had been on from the start.
TEST_F(post_chain_test, an_effect_switched_on_later_draws_as_if_it_had_run_from_the_start) {
    fill(test_card);
    post_profile both;
    both.bloom.emplace().set_intensity(0.5f);
    // Focused close, so the card (at the far plane) is blurred and the depth of field shows.
    both.depth.emplace().set_aperture(1.0f);
    both.depth->set_focus_distance(1.0f);
    run(&both);
    const std::vector<std::uint8_t> reference = pixels;
    for (bool dof_first : {false, true}) {
        SCOPED_TRACE(dof_first ? "depth of field first" : "bloom first");
        chain = std::make_unique<post_chain>();
        ASSERT_TRUE(chain->init(log));
        post_profile one = both;
        (dof_first ? one.bloom->active : one.depth->active) = false;
        run(&one);
        EXPECT_NE(pixels, reference);
        run(&both);
        EXPECT_EQ(pixels, reference);
    }
}

}  // namespace
}  // namespace lumetta
