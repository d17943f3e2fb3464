// A run of a caster's triangles (its index buffer from `first`, `count` indices) and the world box
// that holds them: a shadow view redrawn in part draws only the runs that can reach the part.
#pragma once

#include "platform/render/gl_api.h"

#include "platform/render/scene_space.h"

namespace lumetta {

struct caster_piece {
    GLsizei first = 0, count = 0;
    aabb bounds;
};

}  // namespace lumetta
