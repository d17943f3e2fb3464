/*
 * Makes one pass over the part list at start, while remap() runs the avatar and every set part
 * through the reference map.
 */
#include "character/NewBehaviourScript.h"

#include "platform/cloth/cloth_avatar.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"

namespace lumetta {

void NewBehaviourScript::start() {
    // A missing avatar is an error when there are parts waiting for it.
    if (!m_avatar) {
        if (!m_parts.empty()) scene().log().error("NewBehaviourScript on '" + owner().path() + "': no avatar to dress");
        return;
    }
    for (node* part : m_parts)
        if (part) m_avatar->attach_part(*part, nullptr);
}

void NewBehaviourScript::remap(const reference_map& refs) {
    refs.fix(m_avatar);
    for (node*& part : m_parts)
        if (part) refs.fix(part);
}

}  // namespace lumetta
