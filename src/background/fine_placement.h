// Fine placement: three sliders "X", "Y", "Z" below its node bound, when it starts, to the local
// position or the local Euler angles of one node; they keep showing that node's value.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class ui_modify : public component_base<ui_modify> {
public:
    node* m_target = nullptr;
    bool m_angle = false;

    void start() override;
    void remap(const reference_map& refs) override { refs.fix(m_target); }
};

}  // namespace lumetta
