// The debug panel: a list of diagnostic lines with a "close" button that returns to the main view.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class layout;

class ui_debug : public component_base<ui_debug> {
public:
    layout* m_list = nullptr;  // the panel's content list, laid out at once when the panel starts

    void start() override;
    void remap(const reference_map& refs) override;
};

}  // namespace lumetta
