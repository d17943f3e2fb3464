// Showing the studio's finished picture on the default framebuffer of a window or canvas: black
// around it, the picture scaled in with its aspect kept.
#pragma once

#include <glm/glm.hpp>

#include "platform/render/gl_api.h"

namespace lumetta {

// Clears the drawable-sized default framebuffer to black and scales the src_size picture of
// src_fbo (none: only the clear) into its letterboxed place, with linear filtering since the
// working resolution is usually smaller than the window. The default framebuffer stays bound for
// whatever is drawn over it (the interface). Returns the picture's place, origin bottom-left.
glm::ivec4 blit_letterboxed(GLuint src_fbo, glm::ivec2 src_size, glm::ivec2 drawable);

}  // namespace lumetta
