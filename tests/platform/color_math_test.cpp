/*
 * Pins the numeric behaviour of the colour, lens and vignette functions by calling them directly
 * on small inputs, with no renderer involved. Expected values come from three sources: fixed
 * reference numbers, closed formulas worked out in the test, and sweeps that carry the previous
 * result along to prove a curve keeps rising or falling. The grading tests first check exposure,
 * contrast, saturation, white balance and tone mapping apart, then check the order in which a
 * colour grade chains them. A sweep depends on its inputs being listed in order, so a new sample
 * has to go in its sorted place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/color_math.h"
#include "platform/scene/render_components.h"

namespace lumetta {
namespace {

// Sends a neutral grey through the matrix and compares red with blue: 1 is neutral, above 1 is
// warm, below 1 is cool. A matrix is linear, so the grey level of 0.5 cancels out of the ratio.
float red_blue_ratio(const glm::mat3& m) {
    const glm::vec3 grey = m * glm::vec3(0.5f);
    return grey.r / grey.b;
}

// ---- colour spaces ----

TEST(color_math_srgb, round_trips_and_hits_the_reference_points) {
    // The inputs are linear light. 0.002 lies on the straight piece of the sRGB curve near black
    // and the larger non-zero values on its power piece, so both branches and their inverses are
    // covered.
    for (float v : {0.0f, 0.002f, 0.04f, 0.18f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(srgb_to_linear(linear_to_srgb(v)), v, 1e-5f) << v;
    EXPECT_NEAR(linear_to_srgb(0.18f), 0.4614f, 1e-3f);  // mid grey sits near the middle of the code range
    EXPECT_NEAR(srgb_to_linear(0.5f), 0.2140f, 1e-3f);
    // Encoding clamps to 0..1, so the round trip above can hold only for inputs inside that range.
    EXPECT_FLOAT_EQ(linear_to_srgb(4.0f), 1.0f);
    EXPECT_FLOAT_EQ(linear_to_srgb(-1.0f), 0.0f);
    // White must have luma 1, which means the three channel weights add up to one. The saturation
    // and bloom tint tests lean on this.
    EXPECT_NEAR(rec709_luma(glm::vec3(1.0f)), 1.0f, 1e-6f);
}

// ---- colour adjustments ----

TEST(color_math_adjustments, are_neutral_at_zero) {
    EXPECT_FLOAT_EQ(exposure_scale(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(contrast_slope(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(saturation_scale(0.0f), 1.0f);
    // The last colour has a channel at 3.0, so a neutral setting must also leave light above 1
    // alone instead of clamping it.
    for (const glm::vec3 c : {glm::vec3(0.01f, 0.2f, 0.7f), glm::vec3(0.18f), glm::vec3(3.0f, 1.0f, 0.05f)}) {
        const glm::vec3 contrasted = apply_contrast(c, contrast_slope(0.0f));
        const glm::vec3 saturated = apply_saturation(c, saturation_scale(0.0f));
        for (int i = 0; i < 3; ++i) {
            // The tolerance grows with channels above 1, because float rounding in the contrast
            // step is relative to the value.
            EXPECT_NEAR(contrasted[i], c[i], 1e-5f * std::max(1.0f, c[i]));
            EXPECT_NEAR(saturated[i], c[i], 1e-6f);
        }
    }
}

TEST(color_math_adjustments, exposure_counts_stops) {
    struct row { float ev, scale; };
    // The scale is two to the power of the stops, fractions included: -2.5 stops gives 2^-2.5,
    // about 0.1768.
    for (const row r : {row{1.0f, 2.0f}, row{-1.0f, 0.5f}, row{3.0f, 8.0f}, row{-2.5f, 0.1767767f}})
        EXPECT_NEAR(exposure_scale(r.ev), r.scale, 1e-6f) << r.ev;
}

TEST(color_math_adjustments, contrast_pivots_on_mid_grey_in_log_space) {
    // Mid grey stays; a stop above grey becomes slope stops above it.
    struct row { float contrast, stops_out; };
    // The slope is 1 + contrast / 100, and it multiplies the distance from 0.18 in stops. At
    // contrast 100 the slope is 2, so 0.36 (one stop up) becomes 0.72 and 0.09 (one stop down)
    // becomes 0.045. At -100 the slope is 0 and both land on mid grey.
    for (const row r : {row{100.0f, 2.0f}, row{50.0f, 1.5f}, row{-50.0f, 0.5f}, row{-100.0f, 0.0f}}) {
        const float slope = contrast_slope(r.contrast);
        EXPECT_NEAR(apply_contrast(glm::vec3(0.18f), slope).r, 0.18f, 1e-5f) << r.contrast;
        EXPECT_NEAR(std::log2(apply_contrast(glm::vec3(0.36f), slope).r / 0.18f), r.stops_out, 1e-4f) << r.contrast;
        EXPECT_NEAR(std::log2(apply_contrast(glm::vec3(0.09f), slope).r / 0.18f), -r.stops_out, 1e-4f) << r.contrast;
    }
    // Black stays finite and ordered.
    const glm::vec3 black = apply_contrast(glm::vec3(0.0f), contrast_slope(100.0f));
    // The logarithm of zero is minus infinity, so black needs its own check: a non-finite result
    // here would spread through every later step of a grade.
    EXPECT_TRUE(std::isfinite(black.r));
    EXPECT_LT(black.r, apply_contrast(glm::vec3(0.01f), contrast_slope(100.0f)).r);
}

TEST(color_math_adjustments, saturation_scales_the_distance_from_luma) {
    const glm::vec3 c(0.8f, 0.3f, 0.1f);
    const float luma = rec709_luma(c);
    const glm::vec3 grey = apply_saturation(c, saturation_scale(-100.0f));
    // At -100 the scale is 0, so each channel collapses onto the luma, here about 0.392.
    EXPECT_NEAR(grey.r, luma, 1e-6f);
    EXPECT_NEAR(grey.g, luma, 1e-6f);
    EXPECT_NEAR(grey.b, luma, 1e-6f);
    const glm::vec3 vivid = apply_saturation(c, saturation_scale(100.0f));
    // At +100 the distance from luma doubles: red goes from 0.8 to about 0.392 + 2 x 0.408 =
    // 1.208. Blue would reach about -0.192 and is held at zero, which is why the luma of this
    // colour is not compared.
    EXPECT_NEAR(vivid.r - luma, 2.0f * (c.r - luma), 1e-5f);
    // With a scale of 1.4 the lowest channel, blue, still lands near 0.254. The zero limit stays
    // out of play, and the weighted distances from luma cancel.
    const glm::vec3 muted(0.5f, 0.4f, 0.3f);  // nothing reaches zero: luma is kept exactly
    EXPECT_NEAR(rec709_luma(apply_saturation(muted, saturation_scale(40.0f))), rec709_luma(muted), 1e-5f);
    // Pushing far past the luma cannot produce negative light.
    EXPECT_GE(vivid.b, 0.0f);
}

// ---- white balance ----

TEST(color_math_white_balance, standard_illuminant_locus_passes_through_d65) {
    // The locus gives a chromaticity y for an x. D65 lies only close to such a curve, hence a
    // tolerance wider than float rounding.
    EXPECT_NEAR(standard_illuminant_y(0.31271f), 0.32902f, 2e-4f);
    // D65 in the cone space is close to equal energy in all three.
    const glm::vec3 lms = cie_xy_to_lms(0.31271f, 0.32902f);
    EXPECT_NEAR(lms.x, 0.9492f, 2e-3f);
    EXPECT_NEAR(lms.y, 1.0354f, 2e-3f);
    EXPECT_NEAR(lms.z, 1.0873f, 2e-3f);
}

TEST(color_math_white_balance, is_the_identity_at_zero) {
    // Zero sliders must give gains of one to float precision, while the matrix below is allowed a
    // little more rounding.
    const glm::vec3 gains = white_balance_lms_gains(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(gains.x, 1.0f);
    EXPECT_FLOAT_EQ(gains.y, 1.0f);
    EXPECT_FLOAT_EQ(gains.z, 1.0f);
    const glm::mat3 m = white_balance_matrix(0.0f, 0.0f);
    // glm indexes the column first, so m[c][r] is column c, row r.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
}

TEST(color_math_white_balance, positive_temperature_warms_and_negative_cools) {
    // The red/blue ratio of grey rises steadily with temperature.
    float previous = 0.0f;
    // The temperatures must stay in ascending order, since each ratio is compared with the one
    // before it. Zero has no check of its own side and only has to fall between its neighbours.
    for (float t : {-100.0f, -60.0f, -20.0f, 0.0f, 20.0f, 60.0f, 100.0f}) {
        const float ratio = red_blue_ratio(white_balance_matrix(t, 0.0f));
        if (t < 0.0f) {
            EXPECT_LT(ratio, 1.0f) << t;
        } else if (t > 0.0f) {
            EXPECT_GT(ratio, 1.0f) << t;
        }
        // The strict comparison catches a slider that goes flat near its ends. Starting from 0
        // also demands that the first ratio is positive.
        EXPECT_GT(ratio, previous) << t;
        previous = ratio;
    }
    // The same warmth seen before the return to RGB: the gains act on cone responses, x being the
    // long and z the short wavelengths.
    const glm::vec3 warm = white_balance_lms_gains(100.0f, 0.0f);
    EXPECT_GT(warm.x, 1.0f);  // long (red) cones gain
    EXPECT_LT(warm.z, 1.0f);  // short (blue) cones lose
}

TEST(color_math_white_balance, positive_tint_turns_magenta_and_negative_green) {
    struct row { float tint; bool magenta; };
    for (const row r : {row{50.0f, true}, row{100.0f, true}, row{-50.0f, false}, row{-100.0f, false}}) {
        const glm::vec3 grey = white_balance_matrix(0.0f, r.tint) * glm::vec3(0.5f);
        // Green against the mean of red and blue is 1 for a neutral grey. The limits of 0.98 and
        // 1.02 ask for a shift of at least two percent, so a tint that does almost nothing fails
        // as well.
        const float green_vs_rest = grey.g / (0.5f * (grey.r + grey.b));
        if (r.magenta) {
            EXPECT_LT(green_vs_rest, 0.98f) << r.tint;
        } else {
            EXPECT_GT(green_vs_rest, 1.02f) << r.tint;
        }
    }
}

// ---- tone mapping ----

TEST(color_math_tone_map, is_monotonic_bounded_and_keeps_the_mid_range) {
    float previous = -1.0f;
    // Steps of 0.001 are needed to leave zero, which no multiplication could do. From 0.01 on,
    // steps of 5 percent cover the range up to 64 in about 180 samples.
    for (float x = 0.0f; x < 64.0f; x = x < 0.01f ? x + 0.001f : x * 1.05f) {
        const float y = tone_map(glm::vec3(x)).r;
        // The rise must be strict, so a curve that merely clips its highlights at 1 fails.
        // Starting from -1 lets the first output be 0.
        EXPECT_GT(y, previous) << x;
        EXPECT_LE(y, 1.0f) << x;
        previous = y;
    }
    EXPECT_FLOAT_EQ(tone_map(glm::vec3(0.0f)).r, 0.0f);
    // Between the toe and the shoulder the curve only takes off its small black offset.
    for (float x : {0.2f, 0.4f, 0.7f}) EXPECT_NEAR(tone_map(glm::vec3(x)).r, x - 0.04f, 1e-6f) << x;
    // A saturated colour keeps its hue ordering and a huge one reaches towards white.
    const glm::vec3 hot = tone_map(glm::vec3(40.0f, 8.0f, 1.0f));
    EXPECT_GT(hot.r, hot.g);
    EXPECT_GT(hot.g, hot.b);
    EXPECT_GT(hot.b, 0.5f);
    // Per channel, too: raising one channel never lowers it in the output.
    EXPECT_LT(tone_map(glm::vec3(0.5f, 0.2f, 0.1f)).r, tone_map(glm::vec3(0.9f, 0.2f, 0.1f)).r);
}

TEST(color_math_color_grade, inactive_or_missing_effects_leave_the_tone_map_only) {
    color_adjustments adjustments;
    // The settings are far from neutral on purpose: two stops alone would multiply the light by
    // four, so a grade that ignored the active flag could not match the plain tone map.
    adjustments.set_post_exposure(2.0f);
    adjustments.set_saturation(-100.0f);
    adjustments.active = false;
    white_balance balance;
    balance.set_temperature(80.0f);
    balance.active = false;
    const glm::vec3 c(0.6f, 0.3f, 0.1f);
    // Null effects and inactive effects have to end in the same result, so callers may pass
    // either.
    for (const color_grade& g : {make_color_grade(nullptr, nullptr), make_color_grade(&adjustments, &balance)}) {
        const glm::vec3 out = apply_color_grade(g, c);
        const glm::vec3 ref = tone_map(c);
        EXPECT_FLOAT_EQ(out.r, ref.r);
        EXPECT_FLOAT_EQ(out.g, ref.g);
        EXPECT_FLOAT_EQ(out.b, ref.b);
    }
}

TEST(color_math_color_grade, applies_exposure_before_the_curve_and_saturation_after_balance) {
    color_adjustments adjustments;
    adjustments.set_post_exposure(1.0f);
    const color_grade brighter = make_color_grade(&adjustments, nullptr);
    // One stop doubles 0.15 to 0.3 before the curve, which then takes off its black offset and
    // gives 0.26. Doubling after the curve would double that offset as well and miss.
    EXPECT_NEAR(apply_color_grade(brighter, glm::vec3(0.15f)).r, tone_map(glm::vec3(0.3f)).r, 1e-5f);

    // Full desaturation after a warm balance still gives a neutral grey.
    adjustments.set_post_exposure(0.0f);
    adjustments.set_saturation(-100.0f);
    white_balance balance;
    balance.set_temperature(100.0f);
    // Equal channels prove the order. Desaturating first would make a grey that the warm balance
    // then colours, leaving red above blue.
    const glm::vec3 out = apply_color_grade(make_color_grade(&adjustments, &balance), glm::vec3(0.3f, 0.5f, 0.2f));
    EXPECT_NEAR(out.r, out.g, 1e-5f);
    EXPECT_NEAR(out.g, out.b, 1e-5f);
}

// ---- bloom ----

TEST(color_math_bloom, prefilter_passes_only_light_above_the_soft_threshold) {
    // Gamma and linear values agree at 1, so the rows below can be read in either space.
    const float threshold_gamma = 1.0f;  // linear 1.0
    struct row { float brightness; float lo, hi; };
    // The bands fit a square-law knee that starts at 0.5: 0.25 squared over 2 is 0.031 at
    // brightness 0.75, and 0.5 squared over 2 is 0.125 at 1. Far above the knee the result is the
    // brightness minus 1, so 3 gives 2.
    for (const row r : {row{0.2f, 0.0f, 0.0f}, row{0.5f, 0.0f, 0.0f},     // below the knee: nothing
                        row{0.75f, 0.02f, 0.04f},                         // inside the knee: a trickle
                        row{1.0f, 0.1f, 0.15f},                           // knee meets the line at 1/8
                        row{3.0f, 1.99f, 2.01f}, row{10.0f, 8.99f, 9.01f}}) {  // above: minus the threshold
        const float out = bloom_prefilter(glm::vec3(r.brightness), threshold_gamma).r;
        EXPECT_GE(out, r.lo) << r.brightness;
        EXPECT_LE(out, r.hi) << r.brightness;
    }
    // Monotonic in brightness, and colour keeps its ratios.
    float previous = -1.0f;
    for (float b = 0.0f; b < 4.0f; b += 0.05f) {
        const float out = bloom_prefilter(glm::vec3(b), threshold_gamma).r;
        // Equality is allowed because everything below the knee gives the same zero.
        EXPECT_GE(out, previous) << b;
        previous = out;
    }
    const glm::vec3 coloured = bloom_prefilter(glm::vec3(4.0f, 2.0f, 1.0f), threshold_gamma);
    // All channels share one scale taken from the brightness. Subtracting the threshold from each
    // channel would turn 4 : 2 into 3 : 1 and shift the hue.
    EXPECT_NEAR(coloured.r / coloured.g, 2.0f, 1e-4f);
    // The threshold is in gamma space: 0.5 there is about 0.214 in linear light.
    EXPECT_GT(bloom_prefilter(glm::vec3(0.4f), 0.5f).r, 0.15f);
    // Zero threshold passes everything unchanged.
    EXPECT_NEAR(bloom_prefilter(glm::vec3(0.3f), 0.0f).r, 0.3f, 1e-5f);
}

TEST(color_math_bloom, scatter_maps_to_the_blend_range_and_tint_keeps_unit_luminance) {
    EXPECT_FLOAT_EQ(bloom_upsample_blend(0.0f), 0.05f);
    EXPECT_FLOAT_EQ(bloom_upsample_blend(1.0f), 0.95f);
    EXPECT_FLOAT_EQ(bloom_upsample_blend(0.5f), 0.5f);
    // The tint is normalised to luma 1, so it changes the colour of the bloom and not its
    // strength. The differing alpha values show that alpha has no part in this.
    for (const glm::vec4 tint : {glm::vec4(1.0f), glm::vec4(1.0f, 0.5f, 0.2f, 1.0f), glm::vec4(0.1f, 0.1f, 0.9f, 0.3f)})
        EXPECT_NEAR(rec709_luma(bloom_tint_linear(tint)), 1.0f, 1e-5f);
    const glm::vec3 white = bloom_tint_linear(glm::vec4(1.0f));
    EXPECT_NEAR(white.r, 1.0f, 1e-5f);
    EXPECT_NEAR(white.b, 1.0f, 1e-5f);
    const glm::vec3 black = bloom_tint_linear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // A black tint has luma 0 and cannot be normalised by division, so it has to fall back to 1.
    EXPECT_FLOAT_EQ(black.g, 1.0f);
    const glm::vec3 orange = bloom_tint_linear(glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_GT(orange.r, orange.g);
    EXPECT_FLOAT_EQ(orange.b, 0.0f);
}

// ---- depth of field ----

TEST(color_math_lens, blur_circle_vanishes_at_focus_and_grows_away_from_it) {
    // Focus distance in metres, focal length in millimetres, f-number. The formula below needs the
    // millimetres turned into metres first.
    const thin_lens lens{2.0f, 50.0f, 2.0f};
    constexpr float height = 600.0f;
    EXPECT_NEAR(circle_of_confusion_px(lens, 2.0f, height), 0.0f, 1e-5f);
    // Far side positive and rising towards the value at infinity; near side negative and growing.
    const std::vector<float> far_side{2.2f, 3.0f, 5.0f, 20.0f, 1000.0f};
    float previous = 0.0f;
    for (float z : far_side) {
        const float coc = circle_of_confusion_px(lens, z, height);
        EXPECT_GT(coc, previous) << z;
        previous = coc;
    }
    // At infinity: aperture (25 mm) x focal length (50 mm) / (focus - focal length), over 24 mm.
    const float at_infinity = 0.025f * 0.05f / 1.95f / 0.024f * height;
    // For this lens the limit is about 16 pixels. The blur at depth z is that limit times (1 -
    // focus / z), so z = 3 gives a third of it, about 5.3 pixels.
    EXPECT_NEAR(circle_of_confusion_scale_px(lens, height), at_infinity, 1e-3f);
    // The last far sample, 1000 m, reaches 1 - 2/1000 = 0.998 of the limit, inside the one percent
    // allowed.
    EXPECT_NEAR(previous, at_infinity, 0.01f * at_infinity);
    previous = 0.0f;
    // Depths run towards the camera, so the values must keep falling. The near side has no such
    // limit: at 0.5 m the factor is 1 - 4 = -3, about -48 pixels.
    for (float z : {1.8f, 1.5f, 1.0f, 0.5f}) {
        const float coc = circle_of_confusion_px(lens, z, height);
        EXPECT_LT(coc, previous) << z;
        previous = coc;
    }
}

TEST(color_math_lens, longer_lenses_wider_apertures_and_bigger_images_blur_more) {
    constexpr float z = 6.0f;
    // The depth of 6 m lies behind the 2 m focus, where the result is positive. In front of the
    // focus a stronger blur would be a smaller number and the comparisons would turn round.
    const float base = circle_of_confusion_px({2.0f, 50.0f, 4.0f}, z, 600.0f);
    EXPECT_GT(circle_of_confusion_px({2.0f, 100.0f, 4.0f}, z, 600.0f), base);  // focal length
    EXPECT_GT(circle_of_confusion_px({2.0f, 50.0f, 1.4f}, z, 600.0f), base);   // smaller f-number
    EXPECT_LT(circle_of_confusion_px({2.0f, 50.0f, 16.0f}, z, 600.0f), base);
    // The blur is a share of the sensor height scaled to the image height, so doubling the height
    // doubles the pixels.
    EXPECT_NEAR(circle_of_confusion_px({2.0f, 50.0f, 4.0f}, z, 1200.0f), 2.0f * base, 1e-4f);
    // A focus inside the focal length is unreachable; the blur stays finite.
    EXPECT_TRUE(std::isfinite(circle_of_confusion_px({0.1f, 300.0f, 1.0f}, z, 600.0f)));
}

TEST(color_math_lens, blur_is_a_straight_line_in_stored_depth) {
    constexpr float near_m = 0.05f, far_m = 200.0f, height = 600.0f;
    for (const thin_lens lens : {thin_lens{2.0f, 85.0f, 1.4f}, thin_lens{10.0f, 50.0f, 5.6f}, thin_lens{0.3f, 24.0f, 2.0f}}) {
        // Blur is linear in 1/z, and so is stored depth, so one offset (x) and one slope (y)
        // replace the division for each depth.
        const glm::vec2 line = circle_of_confusion_depth_line(lens, near_m, far_m, height);
        for (float z : {0.1f, 0.5f, lens.focus_distance_m, 3.0f, 40.0f, 190.0f}) {
            const float d = depth01_at(z, near_m, far_m);
            const float want = circle_of_confusion_px(lens, z, height);
            // The tolerance is relative for large blurs: the lens focused at 10 m gives about -111
            // pixels at 0.1 m.
            EXPECT_NEAR(line.x + line.y * d, want, 1e-3f * std::max(1.0f, std::abs(want))) << z;
        }
    }
}

TEST(color_math_lens, depth_linearises_and_inverts) {
    constexpr float near_m = 0.05f, far_m = 200.0f;
    EXPECT_NEAR(linear_depth_m(0.0f, near_m, far_m), near_m, 1e-5f);
    // Stored depth is very coarse at the far end. One float step just below 1, about 6e-8, moves
    // the result by roughly 5 cm at 200 m, hence the wide tolerance.
    EXPECT_NEAR(linear_depth_m(1.0f, near_m, far_m), far_m, 0.05f);
    for (float z : {0.1f, 1.0f, 2.5f, 10.0f, 150.0f}) {
        // Most of the range is spent close to the camera: 1 m already stores about 0.95.
        const float d = depth01_at(z, near_m, far_m);
        EXPECT_GT(d, 0.0f);
        EXPECT_LT(d, 1.0f);
        EXPECT_NEAR(linear_depth_m(d, near_m, far_m), z, 1e-3f * z) << z;
    }
}

// ---- vignette ----

TEST(color_math_vignette, darkens_towards_the_edges_in_a_circle) {
    constexpr float aspect = 16.0f / 9.0f;
    // The centre must stay untouched even at full intensity, and zero intensity must be neutral
    // wherever the pixel lies.
    EXPECT_FLOAT_EQ(vignette_factor({0.5f, 0.5f}, aspect, 1.0f, 0.5f), 1.0f);
    for (float uv_x : {0.0f, 0.3f, 1.0f}) EXPECT_FLOAT_EQ(vignette_factor({uv_x, 0.1f}, aspect, 0.0f, 0.2f), 1.0f);
    // Falls steadily from the centre to a corner.
    float previous = 2.0f;
    for (float t = 0.0f; t <= 0.5f; t += 0.05f) {
        const float v = vignette_factor({0.5f + t, 0.5f + t}, aspect, 0.4f, 0.4f);
        // Equality is allowed, so a flat bright middle passes; the check after the loop makes sure
        // the corner really darkens.
        EXPECT_LE(v, previous) << t;
        previous = v;
    }
    EXPECT_LT(previous, 0.7f);
    // Round in pixels: equal pixel distances right and up darken alike.
    const float dy = 0.2f;
    // dy is a share of the height. Divided by the aspect it becomes 0.1125 of the width, so on a
    // 1920 x 1080 image both offsets are 216 pixels.
    EXPECT_NEAR(vignette_factor({0.5f + dy / aspect, 0.5f}, aspect, 0.5f, 0.5f),
                vignette_factor({0.5f, 0.5f + dy}, aspect, 0.5f, 0.5f), 1e-5f);
    // More intensity darkens more; more smoothness spreads the fall-off inwards.
    EXPECT_LT(vignette_factor({0.8f, 0.5f}, 1.0f, 0.8f, 0.5f), vignette_factor({0.8f, 0.5f}, 1.0f, 0.4f, 0.5f));
    // The sample sits only 0.1 from the centre, where a wide fall-off already reaches and a narrow
    // one hardly does.
    EXPECT_LT(vignette_factor({0.6f, 0.5f}, 1.0f, 0.5f, 1.0f), vignette_factor({0.6f, 0.5f}, 1.0f, 0.5f, 0.1f));
}

}  // namespace
}  // namespace lumetta
