// What pose mode draws over the figure, on the gizmo layer (never in a photo): a small ring at
// every joint facing the camera, the selected joint's ring in the accent colour, and around the
// selected joint the rotation gizmo's three rings, one per axis of its parent's frame.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/component.h"

namespace lumetta {

class camera;
class line_renderer;

class pose_markers : public component_base<pose_markers> {
public:
    static constexpr int gizmo_layer = 5;
    static constexpr int ring_points = 24;

    // The gizmo's ring radius around a joint (metres): the ring the finger grabs. Never smaller
    // on screen than min_ring_screen (a fraction of the screen's height), so that around a
    // finger-sized middle (the part of a hand, foot or head that reaches) the rings stay to grab.
    static constexpr float min_ring_screen = 0.105f;
    static float gizmo_radius_m(const std::string& joint, const glm::vec3& centre, const camera& cam, glm::ivec2 resolution);

    void start() override;
    // Drawn from the pose of the frame before, which the figure still holds before animation.
    void update() override;
    void remap(const reference_map&) override { m_markers.clear(), m_rings.clear(); }

private:
    line_renderer* make_ring(const char* name);
    std::vector<line_renderer*> m_markers;
    std::vector<line_renderer*> m_rings;  // x, y, z
};

}  // namespace lumetta
