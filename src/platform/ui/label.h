// A text label widget: what it shows is its text.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class label : public component_base<label> {
public:
    std::string text;
    glm::vec4 color{1.0f};
    float font_px = 22.0f;
};

}  // namespace lumetta
