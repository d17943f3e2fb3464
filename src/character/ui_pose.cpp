#include "character/ui_pose.h"

#include "character/girl.h"
#include "character/girl_pose.h"
#include "core/sys.h"
#include "platform/scene/node.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/toggle.h"

namespace lumetta {

girl_pose* ui_pose::current_pose() const {
    sys* hub = sys::_instance;
    if (!hub || !hub->m_girl) return nullptr;
    return hub->m_girl->owner().get<girl_pose>();
}

void ui_pose::start() {
    bind_toggle(m_switch, m_on, [this](bool on) { set_pose_mode(on); });
    bind_button(m_tool, [this] { set_pose_mode(!m_on); });
}

void ui_pose::update() {
    // The panel's close button, or anything else that hides it, ends pose mode.
    if (m_on && m_panel && !m_panel->active_self()) set_pose_mode(false);
    if (m_switch && m_switch->is_on() != m_on) m_switch->set_on_silently(m_on);
}

void ui_pose::set_pose_mode(bool on) {
    m_on = on;
    if (!on) m_selected.clear();
    if (m_panel && m_panel->active_self() != on) m_panel->set_active(on);
    if (m_switch) m_switch->set_on_silently(on);
}

bool ui_pose::select(const std::string& joint) {
    girl_pose* pose = current_pose();
    if (!pose || !pose->has_joint(joint)) return false;
    m_selected = joint;
    return true;
}

void ui_pose::remap(const reference_map& refs) {
    refs.fix(m_panel);
    refs.fix(m_switch);
    refs.fix(m_tool);
}

}  // namespace lumetta
