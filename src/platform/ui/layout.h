// Lays its active children (those with a rect) out in a vertical list (top to bottom), a
// horizontal row (left to right) or a grid (rows of cells, left to right, top to bottom), with
// spacing and padding in units. Every frame in late_update, or at once with layout_now. With
// fit_content the node's own rect grows or shrinks along the list to hold its children (the
// content of a scroll view). Children keep their own size unless stretch_cross is set.
#pragma once

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

enum class layout_kind { vertical, horizontal, grid };

class layout : public component_base<layout> {
public:
    layout_kind kind = layout_kind::vertical;
    float spacing = 8.0f;
    glm::vec4 padding{8.0f, 8.0f, 8.0f, 8.0f};  // left, right, top, bottom
    bool stretch_cross = true;  // children span the width of a vertical list, the height of a row
    bool fit_content = false;
    glm::vec2 cell_size{100.0f, 100.0f};  // grid only

    void layout_now();
    void late_update() override { layout_now(); }
};

}  // namespace lumetta
