// Keeps a node no wider than its parent leaves room for: its authored width, or the parent's width
// less a margin when that is smaller, so a bar laid out for a wide screen narrows on a phone held
// upright or beside a side panel instead of running off its parent. Children stretched across it
// narrow with it.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class width_fit : public component_base<width_fit> {
public:
    float margin_units = 0.0f;  // left free in the parent's width, both sides together

    void on_enable() override { fit(); }
    void late_update() override { fit(); }
    void fit();

private:
    float m_authored = -1.0f;
};

}  // namespace lumetta
