// A control's way to ask for a rewarded ad: the scene binds a button to show().
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class ad_rewarded;

class ad_text : public component_base<ad_text> {
public:
    ad_rewarded* m_ad = nullptr;  // set in the scene

    void show();
    void remap(const reference_map& m) override { m.fix(m_ad); }
};

}  // namespace lumetta
