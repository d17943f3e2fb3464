/*
 * Close hides the dialog, but ok leaves it up and hands over to m_action, so a name the action
 * turns down can be corrected and confirmed again.
 */
#include "core/ui_input.h"

#include "core/shell_binding.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace lumetta {

void ui_input::start() {
    bind_button(control_at<button>(owner(), "plane/close"), [this] { owner().set_active(false); });
    bind_button(control_at<button>(owner(), "plane/ok"), [this] {
        if (!m_action) {
            scene().log().error("name dialog '" + owner().path() + "': ok pressed with no action set");
            return;
        }
        // Copied so that an action assigning m_action cannot destroy itself mid-call.
        const auto action = m_action;
        action();
    });
}

void ui_input::remap(const reference_map& refs) { refs.fix(m_text); }

}  // namespace lumetta
