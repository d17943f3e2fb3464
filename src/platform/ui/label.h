// A text label widget: what it shows is its text, in its node's rectangle (units of the UI root).
#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

enum class text_align { left, center, right };

class label : public component_base<label> {
public:
    std::string text;
    glm::vec4 color{1.0f};
    float font_px = 22.0f;  // in units: scaled with the UI
    text_align align = text_align::center;
    bool wrap = false;  // breaks lines at the rectangle's width instead of running past it
    // A live text the label shows, read again every frame while it runs. Null: the text stays as set.
    std::function<std::string()> live_text;
    // Shown at once with the live text, not one frame later when updates begin.
    void on_enable() override { update(); }
    void update() override {
        if (live_text) text = live_text();
    }
};

}  // namespace lumetta
