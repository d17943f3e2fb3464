#include "character/ui_pose.h"

#include "character/girl.h"
#include "character/girl_pose.h"
#include "core/sys.h"
#include "platform/scene/node.h"

namespace lumetta {

girl_pose* ui_pose::current_pose() const {
    sys* hub = sys::_instance;
    if (!hub || !hub->m_girl) return nullptr;
    return hub->m_girl->owner().get<girl_pose>();
}

void ui_pose::set_pose_mode(bool on) {
    m_on = on;
    if (!on) m_selected.clear();
}

bool ui_pose::select(const std::string& joint) {
    girl_pose* pose = current_pose();
    if (!pose || !pose->has_joint(joint)) return false;
    m_selected = joint;
    return true;
}

}  // namespace lumetta
