// The gizmo every light carries: thin lines in the 3D view, a cone with an axis as long as the range
// for a spot light, three circles for any other. Redrawn every frame, so edits show at once. Its
// renderers live on the gizmo layer, which photos leave out.
#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace lumetta {

class light;
class line_renderer;

class light_debug_show : public component_base<light_debug_show> {
public:
    static constexpr int circle_points = 36;
    static constexpr float circle_step_deg = 10.0f;

    light* m_light = nullptr;
    std::vector<line_renderer*> m_circular;  // entries 0..2
    std::vector<line_renderer*> m_lines;     // entries 0..4: four cone edges, then the axis

    // Chooses once which renderers show; a light keeps its type.
    void start() override;
    void update() override;
    void remap(const reference_map& refs) override;

private:
    void draw_cone(float spot_angle_deg, float range_m);
    void draw_circles();
};

// Ring radius of the cone drawn at height 0.5 for a full spot angle, so the drawn half-angle is half
// the spot angle; unbounded as the angle nears 180 degrees.
float spot_ring_radius(float spot_angle_deg);

}  // namespace lumetta
