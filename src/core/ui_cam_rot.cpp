#include "core/ui_cam_rot.h"

#include "core/bone_angle.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"

namespace lumetta {

namespace {
constexpr float pitch_limit_deg = 60.0f;

bone_angle* angles_of(camera* cam) { return cam ? cam->owner().get<bone_angle>() : nullptr; }
}  // namespace

void ui_cam_rot::on_press(const pointer_event& e) {
    if (e.touch_count > 1) return;
    m_grabbed = m_grabber && m_grabber->grab(e);
    if (m_grabbed) return;
    bone_angle* angles = angles_of(m_player_cam);
    if (!angles) return;
    m_start_position = e.position;
    m_cam_angle = angles->m_angle;
    m_old_cam_angle = angles->m_angle;
}

void ui_cam_rot::on_drag(const pointer_event& e) {
    if (m_grabbed) {
        m_grabber->drag_to(e);
        return;
    }
    bone_angle* angles = angles_of(m_player_cam);
    if (!angles) return;
    // The drag is read in screen axes as it stands: turning it by the camera's rotation (which this
    // drag itself keeps changing) would feed the turn back into the drag, and a long sideways drag
    // would swing the view back and forth instead of turning it further.
    const glm::vec2 d = (m_start_position - e.position) * m_angle_speed;
    m_cam_angle.x = ClampAngle(m_old_cam_angle.x - d.y, -pitch_limit_deg, pitch_limit_deg);
    m_cam_angle.y = m_old_cam_angle.y - d.x;
    m_cam_angle.z = m_player_cam->owner().local_euler_deg().z;
    angles->m_angle = m_cam_angle;
}

void ui_cam_rot::on_release(const pointer_event& e) {
    if (m_grabbed) m_grabber->let_go(e);
    m_grabbed = false;
}

void ui_cam_rot::on_click(const pointer_event& e) {
    if (auto* target = dynamic_cast<tap_target*>(m_ui_player)) target->on_tap(e);
}

void ui_cam_rot::remap(const reference_map& refs) {
    refs.fix(m_player_cam);
    refs.fix(m_ui_player);
}

}  // namespace lumetta
