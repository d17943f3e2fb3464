// The consent panel: on the first start of a China-channel build it asks for consent to the privacy
// terms. Accepting stores the consent flag for good; refusing quits and stores nothing.
#pragma once

#include "core/store_keys.h"
#include "platform/scene/component.h"

namespace lumetta {

class ui_policy : public component_base<ui_policy> {
public:
    static constexpr const char* consent_key = store_keys::consent;

    // Decides on the first enable, so that builds which never ask do not show the panel for a frame.
    void on_enable() override;

private:
    void decide();
    bool m_decided = false;
};

}  // namespace lumetta
