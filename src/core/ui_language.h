// A translated label: the text label on the same node shows language-table text m_id in the
// language chosen at start-up. Set once; the label does not follow later changes.
#pragma once

#include <cstdint>

#include "platform/scene/component.h"

namespace lumetta {

class ui_language : public component_base<ui_language> {
public:
    std::int32_t m_id = 0;

    // Done on the first enable rather than the first update, so a panel never shows a frame of
    // untranslated labels.
    void on_enable() override;

private:
    bool m_done = false;
};

}  // namespace lumetta
