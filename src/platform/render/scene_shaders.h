// GLSL of the scene passes (without #version: gl_program puts it first). One vertex stage serves
// the lit, unlit and backdrop materials; the depth stage draws shadow maps; the line stage widens
// line segments into screen-space quads, since core GL has no wide lines.
#pragma once

namespace lumetta::scene_shaders {

extern const char* const mesh_vertex;
// Needs LIGHT_CALLS defined (and ANY_SOFT when a light has soft shadows): see the source.
extern const char* const lit_fragment;
// Unlit surfaces and backdrops (a blurred backdrop draws its blurred copy, see blur_cache.h).
extern const char* const unlit_fragment;
extern const char* const depth_vertex;
extern const char* const depth_fragment;
extern const char* const line_vertex;
extern const char* const line_fragment;

}  // namespace lumetta::scene_shaders
