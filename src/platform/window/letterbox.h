// Where a picture goes inside a larger area with its aspect kept: the window and the browser's
// canvas both scale the studio's picture this way.
#pragma once

#include <glm/glm.hpp>

namespace lumetta {

// Where a src-sized picture goes inside a dst-sized area, aspect kept, centred: x, y, w, h with
// the origin bottom-left (GL's). Empty for empty sizes.
glm::ivec4 letterbox(glm::ivec2 src, glm::ivec2 dst);

}  // namespace lumetta
