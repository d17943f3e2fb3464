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
    // A second press must not throw the pose away: someone who opened the character panel from
    // pose mode wants the pose panel back. Leaving is the pose panel's close or the "Pose" switch.
    bind_button(m_tool, [this] { show_pose_panel(); });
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

void ui_pose::show_pose_panel() {
    for (node* n : m_covers)
        if (n && n != m_panel) n->set_active(false);
    if (m_on && m_panel && m_panel->active_self()) m_panel->set_active(false);  // shown again: on top
    set_pose_mode(true);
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
    for (node*& n : m_covers) refs.fix(n);
}

}  // namespace lumetta
