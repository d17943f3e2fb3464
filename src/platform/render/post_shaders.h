// GLSL of the picture-effect passes (GLSL 3.30 core / 3.00 es, without #version: gl_program puts
// it first). Every fragment stage is compiled after `common_glsl` and draws the viewport with the
// one-triangle vertex stage that `fullscreen_vs` makes for it.
#pragma once

#include <string>
#include <string_view>

namespace lumetta::post_shaders {

// The vertex stage for a fragment stage (its whole source): one triangle over the viewport, v_uv
// 0..1 across it, and for each of the fragment's lines "flat in TYPE v_NAME;" the uniform
// "TYPE u_NAME" passed on unchanged.
std::string fullscreen_vs(std::string_view fragment);
// The lens, depth-of-field blending, bloom threshold and bloom first level that the passes share.
extern const char* const common_glsl;
// Depth of field: half-resolution colour and blur radius; the near field's largest radius per
// tile (ROWS, then columns); the gather (DOF_TAPS defined; BLOOM_OUT also writes bloom's first level).
extern const char* const dof_prefilter_fs;
extern const char* const dof_near_fs;
extern const char* const dof_gather_fs;
// Bloom: first level, each level down, each level up (LAST: the step up to the first level,
// FROM_COLOR: that step working the first level out again from the scene colour).
extern const char* const bloom_prefilter_fs;
extern const char* const bloom_down_fs;
extern const char* const bloom_up_fs;
// Composite, colour, tone map, vignette and sRGB at full resolution; DOF, BLOOM, ADJUST, BALANCE,
// CONTRAST and VIGNETTE switch its parts on.
extern const char* const final_fs;

}  // namespace lumetta::post_shaders
