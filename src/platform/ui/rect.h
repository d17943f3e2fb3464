// The rectangle of a UI node, laid out in working-resolution units (the UI root is 600 units high
// whatever the screen, so layouts hold from 4:3 to 20:9). Corners are anchored to fractions of the
// parent's rectangle (anchor_min/anchor_max, 0..1) and moved by offsets in units from those anchor
// points. A UI node without a rect fills its parent. Origin bottom-left, y up, like the screen.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class node;

// x, y: bottom-left corner; w, h: size.
struct rect_area {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + w, y + h}; }
    glm::vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    glm::vec2 size() const { return {w, h}; }
    bool contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
};

class rect : public component_base<rect> {
public:
    glm::vec2 anchor_min{0.5f};
    glm::vec2 anchor_max{0.5f};
    glm::vec2 offset_min{-50.0f};
    glm::vec2 offset_max{50.0f};
    // The point of the rectangle (fraction of its size) that `place` puts at the position.
    glm::vec2 pivot{0.5f};

    // Fixed size at one anchor point: the pivot lands at anchor + position_units.
    void place(glm::vec2 anchor, glm::vec2 position_units, glm::vec2 size_units);
    // Stretches over the parent between the anchors, inset by the offsets.
    void stretch(glm::vec2 amin = {0, 0}, glm::vec2 amax = {1, 1}, glm::vec2 omin = {0, 0}, glm::vec2 omax = {0, 0});
    // Changes the size in units about the pivot, keeping the anchors.
    void set_size(glm::vec2 size_units);
    // Moves the pivot to a position relative to the anchors' reference point, keeping the size.
    void set_position(glm::vec2 position_units);
    glm::vec2 size() const;  // in units, given the parent's size

    // In current-resolution pixels, origin bottom-left, y up.
    rect_area screen_rect() const;
    bool contains(glm::vec2 screen_point) const;
    // Screen point -> units relative to this rectangle's pivot (y up).
    glm::vec2 screen_to_local(glm::vec2 screen_point) const;
    // Pixels per unit (current resolution height / 600).
    float scale() const;

    // Sequence number of the last time this rect's node became shown; panels drawn later stack higher.
    std::uint64_t shown_serial() const { return m_shown_serial; }
    void on_enable() override;

private:
    std::uint64_t m_shown_serial = 0;
};

// The rectangle of any UI node in units (fills the parent when it has no rect) and in pixels.
rect_area ui_area_units(const node& n);
rect_area ui_area_screen(const node& n);
float ui_scale(const node& n);

}  // namespace lumetta
