#include "platform/ui/toggle.h"

namespace lumetta {

void toggle::flip() {
    m_on = !m_on;
    // Copied first: the handler may rebind the toggle and replace the slot it runs from.
    if (auto fn = on_changed) fn(m_on);
}

}  // namespace lumetta
