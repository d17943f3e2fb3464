// The GL entry points the renderer and the interface drawing use: OpenGL 3.3 core through libepoxy
// on the desktop, WebGL 2 (OpenGL ES 3.0) through the browser build's own headers. The renderer
// writes only what both offer, so this is the one place that knows which is in use.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// The two desktop calls the renderer makes that ES spells differently.
inline void glClearDepth(double depth) { glClearDepthf(static_cast<GLfloat>(depth)); }
inline void glDrawBuffer(GLenum buffer) { glDrawBuffers(1, &buffer); }
// A desktop switch (ES always encodes writes to sRGB targets): named so that shared code compiles;
// it is only used behind gl_is_desktop().
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#else
#include <epoxy/gl.h>
#endif

namespace lumetta {

// True on a desktop GL context, false on OpenGL ES (WebGL 2, phones).
bool gl_is_desktop();

}  // namespace lumetta
