/*
 * Settles once per instance whether to ask: a stored consent key or the Google channel hides the
 * panel and leaves its buttons unbound, otherwise ok and close are bound to their outcomes.
 */
#include "core/ui_policy.h"

#include "core/shell_binding.h"
#include "core/sys.h"
#include "platform/engine.h"
#include "platform/persistent_store.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"

namespace lumetta {

void ui_policy::on_enable() {
    if (m_decided) return;
    m_decided = true;
    decide();
}

void ui_policy::decide() {
    engine* services = scene().services();
    persistent_store* store = services ? services->store : nullptr;
    const sys* hub = sys::_instance;
    // The key's presence counts, not its value. With neither a store nor a hub, the panel asks.
    if ((store && store->has_key(consent_key)) || (hub && hub->m_channel == e_channel::channel_google)) {
        owner().set_active(false);
        return;
    }
    bind_button(control_at<button>(owner(), "plane/ok"), [this] {
        engine* e = scene().services();
        if (e && e->store) {
            e->store->set_int(consent_key, 1);
            e->store->save();
        } else {
            scene().log().error("consent panel: no store to keep the consent in");
        }
        // Reached without a store too: the panel closes, but no consent is recorded.
        owner().set_active(false);
    });
    bind_button(control_at<button>(owner(), "plane/close"), [this] {
        scene().log().info("app quit");
        if (engine* e = scene().services()) e->request_quit();
    });
}

}  // namespace lumetta
