/*
 * Turns effect settings into per-frame constants and evaluates the picture effects on linear
 * colours. make_color_grade collects exposure, contrast, saturation and white balance into one
 * color_grade; apply_color_grade then runs a colour through them in a fixed order and ends in
 * tone_map. The bloom, lens and vignette functions stand apart from that path and take their
 * parameters directly. Nothing is kept between calls except two constant matrices, built on first
 * use.
 */
#include "platform/color_math.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/render_components.h"

namespace lumetta {

namespace {

constexpr float mid_grey = 0.18f;
// Below this the log of a channel is taken at the floor, so black stays finite in log space.
constexpr float log_floor = 1.0f / 1048576.0f;
constexpr float d65_x = 0.31271f;

float max3(const glm::vec3& c) { return std::max(c.r, std::max(c.g, c.b)); }

// glm matrices are column-major; these read row by row as printed.
glm::dmat3 rows(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return glm::transpose(glm::dmat3(a, b, c, d, e, f, g, h, i));
}

// Linear Rec.709 (D65) to CIE XYZ.
const glm::dmat3& rec709_to_xyz() {
    static const glm::dmat3 m = rows(0.4124564, 0.3575761, 0.1804375,  //
                                     0.2126729, 0.7151522, 0.0721750,  //
                                     0.0193339, 0.1191920, 0.9503041);
    return m;
}

// CIE XYZ to the cone responses used for chromatic adaptation (CAT02).
const glm::dmat3& xyz_to_lms() {
    static const glm::dmat3 m = rows(0.7328, 0.4296, -0.1624,  //
                                     -0.7036, 1.6975, 0.0061,  //
                                     0.0030, 0.0136, 0.9834);
    return m;
}

}  // namespace

// ---- colour spaces ----

float rec709_luma(const glm::vec3& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Negative input takes the linear branch, so pow never sees a negative base.
float srgb_to_linear(float v) {
    if (v <= 0.04045f) return v / 12.92f;
    return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v <= 0.0031308f) return v * 12.92f;
    return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

glm::vec3 srgb_to_linear(const glm::vec3& c) { return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)}; }
glm::vec3 linear_to_srgb(const glm::vec3& c) { return {linear_to_srgb(c.r), linear_to_srgb(c.g), linear_to_srgb(c.b)}; }

// ---- colour adjustments ----

float exposure_scale(float ev) { return std::exp2(ev); }
float contrast_slope(float contrast) { return contrast / 100.0f + 1.0f; }
float saturation_scale(float saturation) { return saturation / 100.0f + 1.0f; }

// Mid grey is the fixed point: its log is 0 whatever the slope. With slope 2, 0.36 lies one stop
// above 0.18 and moves to two stops, 0.72; slope 0 flattens each channel to 0.18. The floor also
// catches negative channels, which the white balance matrix can produce.
glm::vec3 apply_contrast(const glm::vec3& c, float slope) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        const float log_c = std::log2(std::max(c[i], log_floor) / mid_grey);
        out[i] = mid_grey * std::exp2(log_c * slope);
    }
    return out;
}

glm::vec3 apply_saturation(const glm::vec3& c, float scale) {
    const float luma = rec709_luma(c);
    // A scale above 1 can push a weak channel below zero: pure red at scale 2 has luma 0.2126, so
    // green lands at -0.2126 and is clamped to 0.
    return glm::max(glm::vec3(luma) + scale * (c - glm::vec3(luma)), glm::vec3(0.0f));
}

// ---- white balance ----

float standard_illuminant_y(float x) { return 2.87f * x - 3.0f * x * x - 0.27509507f; }

glm::vec3 cie_xy_to_lms(float x, float y) {
    const double Y = 1.0;
    // Chromaticity to XYZ at luminance 1; y is a divisor and must not be 0.
    const double X = Y * x / y;
    const double Z = Y * (1.0 - x - y) / y;
    return glm::vec3(xyz_to_lms() * glm::dvec3(X, Y, Z));
}

glm::vec3 white_balance_lms_gains(float temperature, float tint) {
    const float t1 = temperature / 65.0f;
    const float t2 = tint / 65.0f;
    // The locus is steeper on the blue side, so cooling moves x further per step than warming.
    const float x = d65_x - t1 * (t1 < 0.0f ? 0.1f : 0.05f);
    // Positive tint lifts y above the locus, towards green. The gains divide by that white, so
    // green is taken away and the image turns magenta.
    const float y = standard_illuminant_y(x) + t2 * 0.05f;
    // D65 taken from the same locus, so that 0, 0 gives gains of exactly one.
    const glm::vec3 reference = cie_xy_to_lms(d65_x, standard_illuminant_y(d65_x));
    return reference / cie_xy_to_lms(x, y);
}

glm::mat3 white_balance_matrix(float temperature, float tint) {
    const glm::dvec3 gains(white_balance_lms_gains(temperature, tint));
    const glm::dmat3 to_lms = xyz_to_lms() * rec709_to_xyz();
    glm::dmat3 scale(1.0);
    scale[0][0] = gains.x;
    scale[1][1] = gains.y;
    scale[2][2] = gains.z;
    // Read right to left: into cone space, scale each cone response, back to Rec.709. The gains
    // belong to LMS and would shift other hues if applied to RGB directly.
    return glm::mat3(glm::inverse(to_lms) * scale * to_lms);
}

// ---- tone mapping ----

glm::vec3 tone_map(const glm::vec3& linear) {
    constexpr float start = 0.8f - 0.04f;
    constexpr float desaturation = 0.15f;
    glm::vec3 c = glm::max(linear, glm::vec3(0.0f));
    // The toe: a quadratic below 0.08 that joins the 0.04 offset smoothly.
    const float lo = std::min(c.r, std::min(c.g, c.b));
    // At 0.08 the quadratic gives 0.08 - 6.25 * 0.0064 = 0.04 with slope 0, so both branches meet
    // without a kink. The offset never exceeds the smallest channel, so the subtraction leaves no
    // channel negative.
    const float offset = lo < 0.08f ? lo - 6.25f * lo * lo : 0.04f;
    c -= offset;
    const float peak = max3(c);
    if (peak < start) return c;
    constexpr float d = 1.0f - start;
    // At peak = start this gives 1 - d = start, so the shoulder continues the untouched range, and
    // it nears 1 as peak grows. Grey 1.0 has peak 0.96 after the toe and comes out at about 0.87.
    const float new_peak = 1.0f - d * d / (peak + d - start);
    c *= new_peak / peak;
    // The more the peak was compressed, the closer g gets to 1 and the colour to white at the same
    // peak.
    const float g = 1.0f - 1.0f / (desaturation * (peak - new_peak) + 1.0f);
    return glm::mix(c, glm::vec3(new_peak), g);
}

color_grade make_color_grade(const color_adjustments* adjustments, const white_balance* balance) {
    // An effect that is null or inactive leaves its flag false, and apply_color_grade then skips
    // its steps.
    color_grade g;
    if (adjustments && adjustments->active) {
        g.adjust = true;
        g.exposure = exposure_scale(adjustments->post_exposure());
        g.contrast = contrast_slope(adjustments->contrast());
        g.saturation = saturation_scale(adjustments->saturation());
    }
    if (balance && balance->active) {
        g.balance = true;
        g.white = white_balance_matrix(balance->temperature(), balance->tint());
    }
    return g;
}

glm::vec3 apply_color_grade(const color_grade& g, const glm::vec3& linear) {
    glm::vec3 c = linear;
    // Exposure has to come before contrast, which pivots on a fixed grey: swapping them would move
    // the pivot with the exposure.
    if (g.adjust) c *= g.exposure;
    if (g.balance) c = g.white * c;
    if (g.adjust) c = apply_saturation(apply_contrast(c, g.contrast), g.saturation);
    return tone_map(c);
}

// ---- bloom ----

glm::vec3 bloom_prefilter(const glm::vec3& c, float threshold_gamma) {
    const float t = srgb_to_linear(std::max(threshold_gamma, 0.0f));
    const float knee = 0.5f * t;
    const float brightness = max3(c);
    // The knee spans t - knee to t + knee. With t = 1, brightness 0.5 feeds nothing, 1.0 feeds
    // about 0.125, and at 1.5 the quadratic reaches 0.5, where the straight brightness - t takes
    // over. The small constants keep black and a zero threshold from dividing by zero.
    float soft = std::clamp(brightness - t + knee, 0.0f, 2.0f * knee);
    soft = soft * soft / (4.0f * knee + 1e-5f);
    return c * (std::max(brightness - t, soft) / std::max(brightness, 1e-5f));
}

// The weight stays within 0.05..0.95, so both levels contribute even at the ends of the scatter
// range.
float bloom_upsample_blend(float scatter) { return 0.05f + 0.9f * std::clamp(scatter, 0.0f, 1.0f); }

glm::vec3 bloom_tint_linear(const glm::vec4& tint) {
    const glm::vec3 c = srgb_to_linear(glm::max(glm::vec3(tint), glm::vec3(0.0f)));
    const float luma = rec709_luma(c);
    return luma > 1e-6f ? c / luma : glm::vec3(1.0f);
}

// ---- depth of field ----

float circle_of_confusion_scale_px(const thin_lens& lens, float image_height_px) {
    // Millimetres become metres here to match the focus distance. A 50 mm lens at f/5.6 focused at
    // 10 m on a 1080 px high image gives k of about 2 px: the blur far behind the focus approaches
    // 2 px, and at 5 m it is about -2 px.
    const float f_m = lens.focal_length_mm / 1000.0f;
    const float aperture_m = f_m / std::max(lens.aperture_f_number, 1e-3f);
    // A focus closer than the focal length cannot be reached; the blur then is as large as it gets.
    const float k_m = aperture_m * f_m / std::max(lens.focus_distance_m - f_m, 1e-4f);
    return k_m / (sensor_height_mm / 1000.0f) * image_height_px;
}

float circle_of_confusion_px(const thin_lens& lens, float distance_m, float image_height_px) {
    return circle_of_confusion_scale_px(lens, image_height_px) *
           (1.0f - lens.focus_distance_m / std::max(distance_m, 1e-4f));
}

glm::vec2 circle_of_confusion_depth_line(const thin_lens& lens, float near_m, float far_m, float image_height_px) {
    // 1 / z = 1 / near - d (far - near) / (near far), so k (1 - focus / z) is linear in d.
    const double k = circle_of_confusion_scale_px(lens, image_height_px);
    const double n = near_m, f = far_m, p = lens.focus_distance_m;
    // Check at the ends: d = 0 gives k (1 - p / n), and d = 1 sums to k (1 - p / f).
    return glm::vec2(static_cast<float>(k * (1.0 - p / n)), static_cast<float>(k * p * (f - n) / (n * f)));
}

float linear_depth_m(float depth01, float near_m, float far_m) {
    const float ndc = 2.0f * depth01 - 1.0f;
    // Depth 0 gives near and 1 gives far, but not evenly between: with near 1 and far 100, depth
    // 0.5 is only about 1.98 m.
    return 2.0f * near_m * far_m / (far_m + near_m - ndc * (far_m - near_m));
}

float depth01_at(float distance_m, float near_m, float far_m) {
    // linear_depth_m solved for ndc; distance_m must not be 0 and near and far must differ.
    const float ndc = (far_m + near_m - 2.0f * near_m * far_m / distance_m) / (far_m - near_m);
    return 0.5f * (ndc + 1.0f);
}

// ---- vignette ----

float vignette_factor(const glm::vec2& uv, float aspect, float intensity, float smoothness) {
    glm::vec2 d = glm::abs(uv - glm::vec2(0.5f)) * (intensity * 3.0f);
    // Measures x in image heights like y, which keeps the falloff round.
    d.x *= aspect;
    // The clamp keeps the base of pow from going negative in far corners. For a square image with
    // intensity 0.4 and smoothness 0.2, the middle of an edge has d = 0.6 and gets 1 - 0.36 =
    // 0.64.
    return std::pow(std::clamp(1.0f - glm::dot(d, d), 0.0f, 1.0f), smoothness * 5.0f);
}

}  // namespace lumetta
