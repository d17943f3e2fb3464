/*
 * Draws the pose mode's handles: a small circle at each joint, facing the camera, and three axis
 * rings around the selected one. Each frame it reads the mode, the current pose and the player
 * camera, and rewrites the points of line renderers it keeps in two pools. The pools grow on
 * demand and are hidden rather than destroyed when not needed. The radius rule is shared with
 * pose_drag, which tests presses against the same rings.
 */
#include "character/pose_markers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "character/girl_pose.h"
#include "character/hand_shape.h"
#include "character/joint_pick.h"
#include "character/ui_pose.h"
#include "core/sys.h"
#include "platform/engine.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {
constexpr glm::vec4 marker_color{0.93f, 0.93f, 0.95f, 0.9f};
constexpr glm::vec4 selected_color{0.98f, 0.62f, 0.30f, 1.0f};
// Indexed by axis: x red, y green, z blue.
constexpr glm::vec4 axis_colors[3] = {{0.95f, 0.3f, 0.3f, 1.0f}, {0.35f, 0.9f, 0.4f, 1.0f}, {0.35f, 0.55f, 1.0f, 1.0f}};

bool is_finger(const std::string& joint) {
    return hand_shape::is_finger_joint(joint, hand_side::left) || hand_shape::is_finger_joint(joint, hand_side::right);
}

// Gives a true circle when u and v are perpendicular unit vectors. The first point is not repeated
// at the end, since the renderer's loop flag closes the line.
void circle(std::vector<glm::vec3>& out, const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v, float r) {
    out.resize(pose_markers::ring_points);
    for (int i = 0; i < pose_markers::ring_points; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / pose_markers::ring_points;
        out[static_cast<std::size_t>(i)] = centre + r * (std::cos(a) * u + std::sin(a) * v);
    }
}
}  // namespace

float pose_markers::gizmo_radius_m(const std::string& joint, const glm::vec3& centre, const camera& cam,
                                   glm::ivec2 resolution) {
    const float authored = is_finger(joint) ? 0.035f : 0.11f;
    const float depth = cam.world_to_screen_point(centre, resolution).z;
    // Written as a negation so that a NaN depth also falls back to the authored size, along with
    // points behind the camera.
    if (!(depth > 0.0f) || resolution.y <= 0) return authored;
    // The height of the view at that depth: with a 60 degree field of view and depth 2 it is about
    // 2.31 m. Scaling the minimum by it stops distant rings from shrinking below a fixed share of
    // the screen.
    const float metres_per_screen = 2.0f * depth * std::tan(glm::radians(cam.fov_deg) * 0.5f);
    return std::max(authored, min_ring_screen * metres_per_screen);
}

line_renderer* pose_markers::make_ring(const char* name) {
    node* n = owner().create_child(name);
    n->set_layer(gizmo_layer);
    auto& r = n->add_component<line_renderer>();
    r.loop = true;
    // The points are written in world coordinates, so the owner's own placement must not be
    // applied to them.
    r.world_space = true;
    r.width_px = 2.0f;
    return &r;
}

void pose_markers::start() { owner().set_layer(gizmo_layer); }

void pose_markers::update() {
    const sys* hub = sys::_instance;
    const ui_pose* mode = scene().root().get_in_children<ui_pose>(true);
    girl_pose* pose = mode ? mode->current_pose() : nullptr;
    const bool on = mode && mode->m_on && pose && hub && hub->m_player_cam;
    // Shown and hidden only when that changes: switching a node every frame would restart its parts.
    const auto show = [](line_renderer* r, bool visible) {
        if (r->owner().active_self() != visible) r->owner().set_active(visible);
    };
    if (!on) {
        for (auto* m : m_markers) show(m, false);
        for (auto* r : m_rings) show(r, false);
        return;
    }

    const glm::quat view = hub->m_player_cam->owner().world_rotation();
    const glm::vec3 right = view * glm::vec3(1, 0, 0), up = view * glm::vec3(0, 1, 0);
    const glm::vec3 eye = hub->m_player_cam->owner().world_position();
    const auto names = pose->joint_names();
    while (m_markers.size() < names.size()) m_markers.push_back(make_ring("marker"));
    // Markers left over from a pose with more joints stay in the pool, hidden.
    for (std::size_t i = names.size(); i < m_markers.size(); ++i) show(m_markers[i], false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const node* j = pose->joint(names[i]);
        line_renderer* m = m_markers[i];
        const bool selected = names[i] == mode->m_selected;
        // Lifted out of the body towards the camera, or the depth test would hide it inside the limb.
        const glm::vec3 p = j->world_position();
        const glm::vec3 towards = glm::normalize(eye - p);
        // The lift runs along the line to the eye, so the marker's centre still projects onto the
        // joint, the point pose_drag measures presses from. A hand is lifted 0.04 * 1.1 = 0.044 m.
        circle(m->points, p + towards * (bone_radius_m(names[i]) * 1.1f), right, up, is_finger(names[i]) ? 0.007f : 0.022f);
        m->color = selected ? selected_color : marker_color;
        m->width_px = selected ? 3.0f : 2.0f;
        show(m, true);
    }

    const node* j = mode->m_selected.empty() ? nullptr : pose->joint(mode->m_selected);
    // Covers both no selection and a selected name for which this pose has no joint.
    if (!j) {
        for (auto* r : m_rings) show(r, false);
        return;
    }
    while (m_rings.size() < 3) m_rings.push_back(make_ring("gizmo_ring"));
    // The rings follow the parent's axes, the frame in which the joint's local rotation is
    // expressed, so they stay put while the joint itself turns.
    const glm::quat frame = j->parent() ? j->parent()->world_rotation() : glm::quat(1, 0, 0, 0);
    const glm::vec3 axis[3] = {frame * glm::vec3(1, 0, 0), frame * glm::vec3(0, 1, 0), frame * glm::vec3(0, 0, 1)};
    const engine* services = scene().services();
    const glm::ivec2 res = services ? services->screen.resolution() : glm::ivec2(1067, 600);
    const float r = gizmo_radius_m(mode->m_selected, j->world_position(), *hub->m_player_cam, res);
    for (int a = 0; a < 3; ++a) {
        line_renderer* ring = m_rings[static_cast<std::size_t>(a)];
        // Each ring lies in the plane of the other two axes: for a = 1 these are z and x, the same
        // pairing pose_drag::grab tests.
        circle(ring->points, j->world_position(), axis[(a + 1) % 3], axis[(a + 2) % 3], r);
        ring->color = axis_colors[a];
        ring->width_px = 3.0f;
        show(ring, true);
    }
}

}  // namespace lumetta
