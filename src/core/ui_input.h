// The name-entry dialog: callers show it and set m_action; "plane/ok" runs the action, which reads
// the typed name from m_text and hides the dialog when it accepts the name.
#pragma once

#include <functional>

#include "platform/scene/component.h"

namespace lumetta {

class label;

class ui_input : public component_base<ui_input> {
public:
    std::function<void()> m_action;
    label* m_text = nullptr;  // what the entry field holds: the name the user typed

    void start() override;
    void remap(const reference_map& refs) override;
};

}  // namespace lumetta
