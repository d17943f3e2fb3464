// Colour and lens maths of the picture effects as pure functions. The post chain's shaders follow
// these formulas term by term and take their per-frame constants from here, so the maths is tested
// without GL. Colours are linear Rec.709 unless a name says sRGB.
#pragma once

#include <glm/glm.hpp>

namespace lumetta {

struct color_adjustments;
struct white_balance;

// ---- colour spaces ----

float rec709_luma(const glm::vec3& linear);
float srgb_to_linear(float encoded);  // exact piecewise curve; values above 1 follow the power part
float linear_to_srgb(float linear);   // clamps to 0..1
glm::vec3 srgb_to_linear(const glm::vec3& encoded);
glm::vec3 linear_to_srgb(const glm::vec3& linear);

// ---- colour adjustments ----

float exposure_scale(float post_exposure_ev);                  // 2^EV
float contrast_slope(float contrast);                          // -100..100 -> 0..2
float saturation_scale(float saturation);                      // -100..100 -> 0..2
// Scales each channel's distance from mid grey (0.18) in log2 space by the slope.
glm::vec3 apply_contrast(const glm::vec3& linear, float slope);
// Scales the distance from the Rec.709 luma; results below zero are clamped.
glm::vec3 apply_saturation(const glm::vec3& linear, float scale);

// ---- white balance ----

// y on the daylight locus for a CIE x chromaticity (valid for x in about 0.25..0.38).
float standard_illuminant_y(float x);
// LMS cone response (CAT02) of the white with chromaticity x, y and luminance 1.
glm::vec3 cie_xy_to_lms(float x, float y);
// Von Kries gains in LMS that move the white point shifted by temperature and tint (-100..100
// each, 0 neutral) back to D65. Positive temperature warms the image, positive tint adds magenta.
glm::vec3 white_balance_lms_gains(float temperature, float tint);
// The same shift as one matrix on linear Rec.709 colour (identity at 0, 0).
glm::mat3 white_balance_matrix(float temperature, float tint);

// ---- tone mapping ----

// Scene-referred linear colour to display-referred linear 0..1: a neutral curve (after the Khronos
// PBR Neutral one). Its toe takes back the 4 % that every dielectric surface reflects, so a lit
// surface shows its base colour; up to about 0.76 nothing else changes; above, highlights roll
// off towards white with a little desaturation, so colours keep their hue and bright lights never
// clip hard.
glm::vec3 tone_map(const glm::vec3& linear);

// The colour pass of the chain (without bloom, depth of field and vignette), as constants for the
// shader and as a reference the shader must match. Null effects or inactive ones are neutral.
struct color_grade {
    bool adjust = false;  // exposure, contrast and saturation apply
    bool balance = false; // the white balance matrix applies
    float exposure = 1.0f;
    float contrast = 1.0f;    // slope in log2 space about mid grey
    float saturation = 1.0f;
    glm::mat3 white{1.0f};
};
color_grade make_color_grade(const color_adjustments* adjustments, const white_balance* balance);
// Linear scene colour in, display-referred linear colour out (before sRGB encoding).
glm::vec3 apply_color_grade(const color_grade& grade, const glm::vec3& linear);

// ---- bloom ----

// Knee-softened threshold: what a pixel of this colour feeds into the bloom. The threshold is
// given in gamma (sRGB) space like the effect's parameter; the soft knee is half the threshold.
glm::vec3 bloom_prefilter(const glm::vec3& linear, float threshold_gamma);
// Scatter 0..1 as the weight of the coarser level at each upsampling step.
float bloom_upsample_blend(float scatter);
// The tint (an sRGB colour, alpha ignored) in linear space scaled to luminance 1, so tinting
// changes the bloom's hue and not its strength. A black tint reads as white.
glm::vec3 bloom_tint_linear(const glm::vec4& tint_srgb);

// ---- depth of field ----

// A thin lens on a sensor 24 mm high whose height maps to the image height.
struct thin_lens {
    float focus_distance_m = 10.0f;
    float focal_length_mm = 50.0f;
    float aperture_f_number = 5.6f;
};
constexpr float sensor_height_mm = 24.0f;

// Signed diameter in image pixels of the blur circle of a point at distance_m along the view axis:
// 0 at the focus distance, negative in front of it, growing with the distance from it.
float circle_of_confusion_px(const thin_lens& lens, float distance_m, float image_height_px);
// The factor k of coc(z) = k (1 - focus / z), which the shader evaluates per pixel.
float circle_of_confusion_scale_px(const thin_lens& lens, float image_height_px);
// For a standard GL perspective depth buffer the blur is a straight line in the stored depth value
// d (0 near, 1 far): coc = x + y d, in the units of circle_of_confusion_px. Saves a division per
// depth sample in the shaders.
glm::vec2 circle_of_confusion_depth_line(const thin_lens& lens, float near_m, float far_m, float image_height_px);
// Distance along the view axis of a standard GL perspective depth value (0 near, 1 far).
float linear_depth_m(float depth01, float near_m, float far_m);
// Inverse of linear_depth_m, for fixtures that write depth directly.
float depth01_at(float distance_m, float near_m, float far_m);

// ---- vignette ----

// Brightness factor at a point of the image (uv 0..1), centred and round whatever the aspect
// (width / height): 1 at the centre, falling towards the edges. intensity 0..1, smoothness 0..1.
float vignette_factor(const glm::vec2& uv, float aspect, float intensity, float smoothness);

}  // namespace lumetta
