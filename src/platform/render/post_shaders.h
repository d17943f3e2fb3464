// GLSL of the picture-effect passes (GLSL 3.30 core / 3.00 es, without #version: gl_program puts
// it first). Every fragment stage is compiled after `common_glsl` and draws the viewport with the
// one-triangle `fullscreen_vs`.
#pragma once

namespace lumetta::post_shaders {

extern const char* const fullscreen_vs;
// The lens, depth-of-field blending and bloom threshold that the passes share.
extern const char* const common_glsl;
// Depth of field: half-resolution colour and blur radius; the near field's largest radius per
// tile (ROWS, then columns); the gather (DOF_TAPS defined; BLOOM_OUT also writes bloom's first level).
extern const char* const dof_prefilter_fs;
extern const char* const dof_near_fs;
extern const char* const dof_gather_fs;
// Bloom: first level, each level down, each level up.
extern const char* const bloom_prefilter_fs;
extern const char* const bloom_down_fs;
extern const char* const bloom_up_fs;
// Composite, colour, tone map, vignette and sRGB at full resolution; DOF, BLOOM, ADJUST, BALANCE,
// CONTRAST and VIGNETTE switch its parts on.
extern const char* const final_fs;

}  // namespace lumetta::post_shaders
