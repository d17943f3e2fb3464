/*
 * Turns a press and the moves after it into either a joint rotation or a reach target. The press
 * decides which: the selected joint's rings are tried first, then the effector markers, and what
 * the drag needs is stored in the members. Each move is worked out from that stored press state
 * rather than from the previous move, so rounding does not build up. Releasing clears the kind,
 * which makes further moves do nothing until the next successful grab.
 */
#include "character/pose_drag.h"

#include <algorithm>
#include <cmath>

#include "character/girl_pose.h"
#include "character/pose_markers.h"
#include "character/ui_pose.h"
#include "core/sys.h"
#include "platform/engine.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {

namespace {
constexpr const char* effectors[] = {"hand_L", "hand_R", "foot_L", "foot_R", "head", "hips"};

bool is_effector(const std::string& joint) {
    for (const char* name : effectors)
        if (joint == name) return true;
    return false;
}

// The projection is clamped to the segment's ends, and a segment of zero length counts as its
// single point.
float distance_to_segment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? glm::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + t * ab));
}

ui_pose* mode_of(world& w) { return w.root().get_in_children<ui_pose>(true); }
camera* player_camera() { return sys::_instance ? sys::_instance->m_player_cam : nullptr; }
}  // namespace

void pose_drag::start() {
    // Looked up once: without a look-around surface in the scene at this moment, no grabber is
    // registered.
    if (auto* look = scene().root().get_in_children<ui_cam_rot>(true)) look->m_grabber = this;
}

glm::ivec2 pose_drag::resolution() const {
    const engine* services = scene().services();
    // The fallback size matches the one in pose_markers::update, so the rings drawn and the rings
    // tested get the same radius.
    return services ? services->screen.resolution() : glm::ivec2(1067, 600);
}

glm::vec2 pose_drag::to_screen(const camera& cam, const glm::vec3& p) const {
    const glm::vec3 s = cam.world_to_screen_point(p, resolution());
    return {s.x, s.y};
}

bool pose_drag::grab(const pointer_event& e) {
    // Cleared before the early return, so a refused press cannot leave an earlier drag active.
    m_kind = kind::none;
    ui_pose* mode = mode_of(scene());
    girl_pose* pose = mode && mode->m_on ? mode->current_pose() : nullptr;
    camera* cam = player_camera();
    if (!pose || !cam) return false;
    const float h = static_cast<float>(resolution().y);
    const glm::vec3 view = cam->owner().forward();

    // The selected joint's rings first: they sit around its marker. A ring seen edge-on runs
    // through the marker itself, so on a hand, a foot or the head a press on the marker's middle
    // reaches instead: otherwise a selected effector could never be dragged again.
    const node* j = mode->m_selected.empty() ? nullptr : pose->joint(mode->m_selected);
    // The hips are in the effector list too, so pressing the middle of the selected hips moves
    // them.
    if (j && is_effector(mode->m_selected)) {
        const glm::vec2 centre = to_screen(*cam, j->world_position());
        const glm::vec3 side = cam->owner().world_rotation() * glm::vec3(1, 0, 0);
        const float r = pose_markers::gizmo_radius_m(mode->m_selected, j->world_position(), *cam, resolution());
        const float on_screen_radius = glm::length(to_screen(*cam, j->world_position() + r * side) - centre);
        // Dropping j skips the ring test and lets the marker search below take the press. On a
        // screen 600 high the core is at least 0.052 * 600 = 31.2 across its radius.
        if (glm::length(e.position - centre) < std::max(0.5f * on_screen_radius, reach_core * h)) j = nullptr;
    }
    if (j) {
        // Frame, radius and ring planes must match pose_markers::update, or presses would miss the
        // rings as drawn.
        const glm::quat frame = j->parent() ? j->parent()->world_rotation() : glm::quat(1, 0, 0, 0);
        const float r = pose_markers::gizmo_radius_m(mode->m_selected, j->world_position(), *cam, resolution());
        const glm::vec3 c = j->world_position();
        // Starting at the reach limit makes one comparison do two jobs: rings too far away are
        // refused, and the nearest of the rest wins.
        float best = ring_reach * h;
        for (int a = 0; a < 3; ++a) {
            glm::vec3 axis(0.0f);
            axis[a] = 1.0f;
            axis = frame * axis;
            glm::vec3 u(0.0f), v(0.0f);
            // The two other axes span the ring's plane: for the x ring, u is y and v is z.
            u[(a + 1) % 3] = 1.0f;
            v[(a + 2) % 3] = 1.0f;
            u = frame * u;
            v = frame * v;
            glm::vec2 prev = to_screen(*cam, c + r * u);
            // Running up to ring_points inclusive returns to the first point, so the closing
            // segment is tested as well.
            for (int i = 1; i <= pose_markers::ring_points; ++i) {
                const float t = 6.2831853f * static_cast<float>(i) / pose_markers::ring_points;
                const glm::vec2 next = to_screen(*cam, c + r * (std::cos(t) * u + std::sin(t) * v));
                if (const float d = distance_to_segment(e.position, prev, next); d < best) {
                    best = d;
                    m_kind = kind::ring;
                    m_axis = axis;
                }
                prev = next;
            }
        }
        if (m_kind == kind::ring) {
            m_joint = mode->m_selected;
            m_grabbed_rotation = j->world_rotation();
            m_centre = to_screen(*cam, c);
            m_start_angle = std::atan2(e.position.y - m_centre.y, e.position.x - m_centre.x);
            // A small turn about the axis, seen on screen, says which way the ring turns.
            const glm::vec3 u = glm::normalize(glm::cross(m_axis, std::abs(m_axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
            const glm::vec2 p0 = to_screen(*cam, c + r * u) - m_centre;
            const glm::vec2 p1 = to_screen(*cam, c + r * (glm::angleAxis(0.1f, m_axis) * u)) - m_centre;
            // The sign of the 2D cross product tells whether a positive turn about the axis
            // increases the on-screen angle; it flips when the axis points the other way relative
            // to the camera.
            m_screen_sign = p0.x * p1.y - p0.y * p1.x >= 0.0f ? 1.0f : -1.0f;
            return true;
        }
    }
    float best = marker_reach * h;
    for (const char* name : effectors) {
        const node* j = pose->joint(name);
        if (!j) continue;
        if (const float d = glm::length(to_screen(*cam, j->world_position()) - e.position); d < best) {
            best = d;
            m_kind = kind::reach;
            m_joint = name;
            // Depth is measured along the view direction, not along the ray, so it defines a plane
            // facing the camera.
            m_depth = glm::dot(j->world_position() - cam->owner().world_position(), view);
        }
    }
    // Selected after the loop, so just the nearest marker's joint is selected and not each closer
    // one found on the way.
    if (m_kind == kind::reach) mode->select(m_joint);
    return m_kind != kind::none;
}

void pose_drag::drag_to(const pointer_event& e) {
    ui_pose* mode = mode_of(scene());
    girl_pose* pose = mode ? mode->current_pose() : nullptr;
    camera* cam = player_camera();
    if (!pose || !cam || m_kind == kind::none) return;
    if (m_kind == kind::ring) {
        node* j = pose->joint(m_joint);
        if (!j) return;
        // Crossing the atan2 seam does no harm: from 170 to -170 degrees gives -340, the same
        // rotation as +20.
        const float angle = std::atan2(e.position.y - m_centre.y, e.position.x - m_centre.x) - m_start_angle;
        const glm::quat world = glm::angleAxis(m_screen_sign * angle, m_axis) * m_grabbed_rotation;
        const glm::quat parent = j->parent() ? j->parent()->world_rotation() : glm::quat(1, 0, 0, 0);
        // The turn is made in world space, then taken back into the parent's frame, where the
        // joint's Euler limits apply.
        pose->turn(m_joint, pose->limits().euler_within(m_joint, glm::normalize(glm::inverse(parent) * world)));
        return;
    }
    const ray r = cam->screen_point_to_ray(e.position, resolution());
    const glm::vec3 view = cam->owner().forward();
    const float along = glm::dot(r.direction, view);
    // A ray almost parallel to the plane would give a huge or undefined t, so that move is
    // ignored.
    if (std::abs(along) < 1e-4f) return;
    // Solves for the point whose depth equals m_depth: with the ray starting at the camera, depth
    // 3 and along 0.9, t is about 3.33.
    const float t = (m_depth - glm::dot(r.origin - cam->owner().world_position(), view)) / along;
    pose->reach(m_joint, r.origin + t * r.direction);
}

void pose_drag::let_go(const pointer_event&) { m_kind = kind::none; }

}  // namespace lumetta
