/*
 * The close handler hides this panel before it asks the hub for the main view; with no hub the
 * panel still closes and nothing replaces it.
 */
#include "core/ui_debug.h"

#include "core/shell_binding.h"
#include "core/sys.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/layout.h"

namespace lumetta {

void ui_debug::start() {
    bind_button(control_at<button>(owner(), "close"), [this] {
        owner().set_active(false);
        if (sys::_instance) sys::_instance->show_main_view(true);
    });
    if (m_list) m_list->layout_now();
}

void ui_debug::remap(const reference_map& refs) { refs.fix(m_list); }

}  // namespace lumetta
