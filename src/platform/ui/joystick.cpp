/*
 * Keeps two vectors: the direction that callers read, and the knob offset used for drawing.
 * Holding sets both from the pointer; after release only the knob eases back, in update.
 */
#include "platform/ui/joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/rect.h"

namespace lumetta {

namespace {
float travel_px(const joystick& j) {
    const rect_area a = ui_area_screen(j.owner());
    // At least one pixel, so follow never divides by zero on an empty rectangle.
    return std::max(1.0f, std::min(a.w, a.h) * 0.5f * j.travel);
}
}  // namespace

void joystick::follow(glm::vec2 p) {
    const rect_area a = ui_area_screen(owner());
    glm::vec2 d = (p - a.center()) / travel_px(*this);
    const float len = glm::length(d);
    if (len > 1.0f) d /= len;
    m_knob = d;
    // The dead zone affects only the direction; the knob still shows small movements.
    m_direction = glm::length(d) < dead_zone ? glm::vec2(0.0f) : d;
}

void joystick::on_release(const pointer_event&) {
    m_held = false;
    m_direction = glm::vec2(0.0f);
}

void joystick::on_disable() {
    m_held = false;
    m_direction = glm::vec2(0.0f);
    m_knob = glm::vec2(0.0f);
}

void joystick::update() {
    if (m_held) return;
    // About a tenth of a second back to the centre, whatever the frame rate.
    m_knob *= std::exp(-scene().delta_time() * 25.0f);
    // Exponential decay never reaches zero by itself, so the last hundredth is cut off.
    if (glm::length(m_knob) < 0.01f) m_knob = glm::vec2(0.0f);
}

glm::vec2 joystick::knob_offset_px() const { return m_knob * travel_px(*this); }

}  // namespace lumetta
