#include "core/ui_language.h"

#include "core/sys.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/label.h"

namespace lumetta {

void ui_language::on_enable() {
    if (m_done) return;
    label* text = owner().get<label>();
    if (!text) {
        m_done = true;
        return;
    }
    if (!sys::_instance) {
        // Before the hub has started there is no table yet: try again when next shown.
        scene().log().error("translated label '" + owner().path() + "' shown before the hub started");
        return;
    }
    m_done = true;
    text->text = sys::_instance->get_language(m_id);
}

}  // namespace lumetta
