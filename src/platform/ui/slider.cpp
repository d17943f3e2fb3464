/*
 * Maps a pointer on a track to a number and back. geometry() works out the track from the owner's
 * rectangle on each call, and both screen_position_of and value_at build on it, so the two
 * mappings agree. Presses, drags and taps end in set_value, which tells the listeners; set_range
 * and the followed reading change the value silently. m_dragging holds off the followed reading
 * while the slider is held, and m_jump_pending carries a press inside a list over to the drag or
 * tap that settles it.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_view.h"

namespace lumetta {

namespace {
// The knob's radius and the track's ends in screen pixels: the knob stays inside the rectangle.
struct track_geometry {
    glm::vec2 start, end;
    float knob_radius;
};

track_geometry geometry(const slider& s) {
    const rect_area a = ui_area_screen(s.owner());
    if (s.vertical()) {
        // Capping the radius at a quarter of the height leaves at least half of it as track: 20 by
        // 200 gives min(10, 50) = 10 and 180 of travel.
        const float r = std::min(a.w * 0.5f, a.h * 0.25f);
        const glm::vec2 bottom{a.x + a.w * 0.5f, a.y + r}, top{a.x + a.w * 0.5f, a.y + a.h - r};
        if (s.direction == slider_direction::top_to_bottom) return {top, bottom, r};
        return {bottom, top, r};
    }
    const float r = std::min(a.h * 0.5f, a.w * 0.25f);
    return {{a.x + r, a.y + a.h * 0.5f}, {a.x + a.w - r, a.y + a.h * 0.5f}, r};
}
}  // namespace

float slider::normalized_value() const {
    if (m_max == m_min) return 0.0f;
    return std::clamp((m_value - m_min) / (m_max - m_min), 0.0f, 1.0f);
}

float slider::clamp_value(float v) const {
    // set_range takes its ends in either order, while std::clamp needs the lower one first.
    const float lo = std::min(m_min, m_max), hi = std::max(m_min, m_max);
    v = std::clamp(v, lo, hi);
    // Rounding can leave a fractional range, so the result is clamped again: in 0.5 to 3.7, 3.7
    // rounds to 4 and comes back to 3.
    if (whole_numbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
    return v;
}

void slider::set_range(float min, float max) {
    if (std::isnan(min) || std::isnan(max)) return;
    m_min = min;
    m_max = max;
    m_value = clamp_value(m_value);
}

void slider::set_value(float v) {
    if (std::isnan(v)) return;
    const float next = clamp_value(v);
    if (next == m_value) return;
    // Stored before the calls, so a listener that reads value() gets the new one, and one that
    // sets it again stops at the equality check.
    m_value = next;
    // Copied first: a listener may rebind this slider.
    const auto listeners = m_listeners;
    for (const auto& fn : listeners) fn(m_value);
}

void slider::set_value_silently(float v) {
    if (std::isnan(v)) return;
    m_value = clamp_value(v);
}

void slider::follow(std::function<float()> read) {
    m_follow = std::move(read);
    update();
}

void slider::update() {
    if (m_follow && !m_dragging) set_value_silently(m_follow());
}

void slider::add_listener(std::function<void(float)> fn) {
    if (fn) m_listeners.push_back(std::move(fn));
}

void slider::clear_listeners() { m_listeners.clear(); }

glm::vec2 slider::screen_position_of(float v) const {
    const track_geometry g = geometry(*this);
    const float t = m_max == m_min ? 0.0f : std::clamp((v - m_min) / (m_max - m_min), 0.0f, 1.0f);
    return g.start + (g.end - g.start) * t;
}

float slider::knob_radius_px() const { return geometry(*this).knob_radius; }

glm::vec2 slider::knob_screen_position() const { return screen_position_of(m_value); }

float slider::value_at(glm::vec2 p) const {
    const track_geometry g = geometry(*this);
    const glm::vec2 axis = g.end - g.start;
    const float len2 = glm::dot(axis, axis);
    // Projects the pointer onto the track, so distance across it does not matter: from (10, 20) to
    // (190, 20), a pointer at (100, 50) gives 16200 / 32400 = 0.5.
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - g.start, axis) / len2, 0.0f, 1.0f) : 0.0f;
    return m_min + (m_max - m_min) * t;
}

bool slider::in_scrolling_list() const {
    const node* parent = owner().parent();
    const scroll_view* view = parent ? parent->get_in_parents<scroll_view>() : nullptr;
    return view && view->running();
}

void slider::on_press(const pointer_event& e) {
    if (!interactable) return;
    m_dragging = true;
    // A press let go off the slider gets no click, so a jump still pending from it is dropped
    // here.
    m_jump_pending = false;
    const track_geometry g = geometry(*this);
    const glm::vec2 knob = knob_screen_position();
    // Grabbing the knob keeps where it was grabbed, so the value does not jump under the finger;
    // pressing the track elsewhere moves the knob there (in a list, not before the press turns out
    // to be meant for the slider rather than for scrolling).
    if (glm::distance(e.position, knob) <= g.knob_radius) {
        m_grab_offset = knob - e.position;
    } else {
        m_grab_offset = glm::vec2(0.0f);
        if (in_scrolling_list()) m_jump_pending = true;
        else set_value(value_at(e.position));
    }
}

void slider::on_drag(const pointer_event& e) {
    if (!interactable || !m_dragging) return;
    m_jump_pending = false;
    set_value(value_at(e.position + m_grab_offset));
}

void slider::on_release(const pointer_event&) { m_dragging = false; }

void slider::on_click(const pointer_event& e) {
    if (!interactable || !m_jump_pending) return;
    m_jump_pending = false;
    set_value(value_at(e.position));
}

bool slider::takes_drag_along(glm::vec2 motion) const {
    if (!in_scrolling_list()) return true;
    const bool mostly_vertical = std::abs(motion.y) > std::abs(motion.x);
    return direction == slider_direction::bottom_to_top ? mostly_vertical : !mostly_vertical;
}

}  // namespace lumetta
