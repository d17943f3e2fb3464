// The confirmation dialog: a question with "ok" and "close". Callers show it, write the question
// into m_text and set m_Action; "plane/ok" hides the dialog first and then runs the action, so an
// action that shows the dialog again leaves it shown.
#pragma once

#include <functional>

#include "platform/scene/component.h"

namespace lumetta {

class label;

class ui_double_select : public component_base<ui_double_select> {
public:
    label* m_text = nullptr;
    std::function<void()> m_Action;

    void start() override;
    void remap(const reference_map& refs) override;
};

}  // namespace lumetta
