// GLSL of the scene passes (without #version: gl_program puts it first). One vertex stage serves
// the lit, unlit and backdrop materials; the depth stage draws shadow maps; the line stage widens
// line segments into screen-space quads, since core GL has no wide lines.
#pragma once

namespace lumetta::scene_shaders {

// The lights, ambient and shadow matrices of a frame (light_block.h's std140 twin), which both
// stages of the lit program put first.
extern const char* const scene_block_glsl;
// With LIT defined, after scene_block_glsl and followed by a light set's forward_lights()
// (lit_variant_source.h): the lit program's vertex stage.
extern const char* const mesh_vertex;
// After scene_block_glsl, followed by a light set's shade_lights() (lit_variant_source.h); needs
// ANY_SOFT defined when a light has soft shadows.
extern const char* const lit_fragment;
// Unlit surfaces and backdrops (a blurred backdrop draws its blurred copy, see blur_cache.h).
extern const char* const unlit_fragment;
extern const char* const depth_vertex;
extern const char* const depth_fragment;
extern const char* const line_vertex;
extern const char* const line_fragment;

}  // namespace lumetta::scene_shaders
