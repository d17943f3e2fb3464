/*
 * Binds the close button at start; its handler deactivates the panel's own node.
 */
#include "core/ui_main.h"

#include "core/shell_binding.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"

namespace lumetta {

void ui_main::start() {
    bind_button(control_at<button>(owner(), "close"), [this] { owner().set_active(false); });
}

}  // namespace lumetta
