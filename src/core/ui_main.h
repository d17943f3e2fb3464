// A panel whose only control, "close", hides it.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class ui_main : public component_base<ui_main> {
public:
    void start() override;
};

}  // namespace lumetta
