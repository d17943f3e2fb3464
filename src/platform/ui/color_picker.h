// An HSV colour picker: a saturation/value square, a hue bar, an alpha bar and a preview of the old
// and new colour, sized for fingers, and a child button "close" that hides it. It has ONE change
// slot, called after every colour change the user makes, and ONE close slot, called after it hid
// itself; a panel that binds it replaces both, so they belong to whoever bound last.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/rect.h"

namespace lumetta {

class color_picker : public component_base<color_picker>, public pointer_handler {
public:
    std::function<void(const glm::vec4&)> on_changed;
    std::function<void()> on_closed;

    const glm::vec4& color() const { return m_color; }
    // Each channel kept within 0..1; no slot runs.
    void set_color_silently(const glm::vec4& rgba);
    // A user's change: stores the colour, then calls on_changed.
    void set_color(const glm::vec4& rgba);
    // Hides the picker's node, then calls on_closed.
    void close();

    // Hue in degrees [0, 360), saturation and value 0..1 (hue survives grey colours).
    glm::vec3 hsv() const { return m_hsv; }
    // The colour when the picker was last shown or set silently, for the preview.
    const glm::vec4& original_color() const { return m_original; }

    // Where the parts lie in screen pixels, from the picker's rectangle; the renderer draws them there.
    struct parts {
        rect_area sv_square, hue_bar, alpha_bar, preview_old, preview_new;
    };
    parts layout_parts() const;

    void on_enable() override;  // binds the "close" child button
    void on_press(const pointer_event&) override;
    void on_drag(const pointer_event&) override;
    void on_release(const pointer_event&) override { m_active_part = part::none; }

private:
    enum class part { none, sv, hue, alpha };
    void apply_pointer(glm::vec2 p);
    glm::vec4 m_color{1.0f};
    glm::vec4 m_original{1.0f};
    glm::vec3 m_hsv{0.0f, 0.0f, 1.0f};
    part m_active_part = part::none;
};

// Colour maths of the picker: hue in degrees, all else 0..1.
glm::vec3 rgb_to_hsv(glm::vec3 rgb);
glm::vec3 hsv_to_rgb(glm::vec3 hsv);

}  // namespace lumetta
