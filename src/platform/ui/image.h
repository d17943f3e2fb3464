// A filled rectangle: a colour, optionally rounded (dark translucent panels, swatches), with an
// optional icon glyph drawn centred in it, or a texture. Images catch the pointer by default, so a
// panel's background keeps taps from reaching what lies under the panel.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

struct image_data;

class image : public component_base<image> {
public:
    glm::vec4 color{1.0f};
    float corner_radius = 0.0f;  // units
    // UTF-8 glyph(s) from the UI font, drawn centred; "@name" draws a built-in vector icon instead
    // (camera, model, light, backdrop, photo, save, load, debug, close, plus, minus, check, trash,
    // back, next, up, down, reset, face, pose, list, move, adjust, eye, undo, redo).
    std::string icon;
    glm::vec4 icon_color{1.0f};
    float icon_px = 0.0f;        // units; 0 picks 60 % of the rectangle's height
    std::shared_ptr<image_data> texture;  // drawn tinted by color when set
    glm::vec4 outline_color{0.0f};        // alpha 0: no outline
    float outline_width = 0.0f;           // units
    bool raycast_target = true;
    // A live colour the image shows (a swatch of a scene colour), read again every frame while it
    // runs. Null: the colour stays as set.
    std::function<glm::vec4()> live_color;
    // Shown at once with the live colour, not one frame later when updates begin.
    void on_enable() override { update(); }
    void update() override {
        if (live_color) color = live_color();
    }
};

}  // namespace lumetta
