// The photo quality chooser the main view's photo tool shows: "plane/hd" opens the photo panel
// for a photo at the display's native size (and asks for a rewarded ad, which the photo never
// waits for), "plane/low" opens it for one at the working resolution, "plane/close" only closes.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class ui_photo;

class ui_hd_select : public component_base<ui_hd_select> {
public:
    ui_photo* m_ui_photo = nullptr;  // set in the scene

    void start() override;  // binds the three buttons, once
    void remap(const reference_map& refs) override { refs.fix(m_ui_photo); }

private:
    void open_photo_panel(bool hd);
};

}  // namespace lumetta
