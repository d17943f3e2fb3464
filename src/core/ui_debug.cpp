#include "core/ui_debug.h"

#include "core/shell_binding.h"
#include "core/sys.h"
#include "core/ui_player.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/layout.h"

namespace lumetta {

void ui_debug::start() {
    bind_button(control_at<button>(owner(), "close", "button"), [this] {
        owner().set_active(false);
        if (sys* hub = sys::_instance; hub && hub->m_ui_player) hub->m_ui_player->owner().set_active(true);
    });
    if (m_list) m_list->layout_now();
}

void ui_debug::remap(const reference_map& refs) { refs.fix(m_list); }

}  // namespace lumetta
