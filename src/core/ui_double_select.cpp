/*
 * Both close buttons just hide the dialog, while ok hides it and then calls m_Action. The action
 * stays set after a run or a close, so callers assign their own at each showing.
 */
#include "core/ui_double_select.h"

#include "core/shell_binding.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace lumetta {

void ui_double_select::start() {
    auto hide = [this] { owner().set_active(false); };
    bind_button(control_at<button>(owner(), "close"), hide);
    bind_button(control_at<button>(owner(), "plane/close"), hide);
    bind_button(control_at<button>(owner(), "plane/ok"), [this] {
        owner().set_active(false);
        // The dialog is already hidden here, so an unset action leaves only the log line.
        if (!m_Action) {
            scene().log().error("confirmation dialog '" + owner().path() + "': ok pressed with no action set");
            return;
        }
        // A copy: the action may set the next action while it runs.
        const auto action = m_Action;
        action();
    });
}

void ui_double_select::remap(const reference_map& refs) { refs.fix(m_text); }

}  // namespace lumetta
