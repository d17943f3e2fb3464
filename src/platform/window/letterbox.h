// Where a picture goes inside a larger area with its aspect kept, and how pointer points on that
// area map to the picture's pixels: the window and the browser's canvas both show the studio's
// picture this way.
#pragma once

#include <optional>

#include <glm/glm.hpp>

namespace lumetta {

// Where a src-sized picture goes inside a dst-sized area, aspect kept, centred: x, y, w, h with
// the origin bottom-left (GL's). Empty for empty sizes.
glm::ivec4 letterbox(glm::ivec2 src, glm::ivec2 dst);

// A src-sized picture letterboxed on a drawable of `drawable` pixels that pointer events measure
// in `points` (window points or CSS pixels, origin top-left; fewer than the pixels on high-density
// screens).
struct letterboxed_view {
    glm::ivec2 src{0};
    glm::ivec2 drawable{0};
    glm::vec2 points{0.0f};

    // A pointer point to picture pixels (origin bottom-left); empty on a black bar or with no area.
    std::optional<glm::vec2> to_picture(glm::vec2 pointer) const;
    // Picture pixels (origin bottom-left) to a pointer point; (0, 0) with no area.
    glm::vec2 to_pointer(glm::vec2 picture) const;
};

}  // namespace lumetta
