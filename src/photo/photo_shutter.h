// The capture control on the photo panel's m_show_root. Once shown it waits until the front end
// has drawn a frame at the resolution asked for with the controls hidden (so they are off the
// screen and an HD switch has taken effect), then calls the panel's capture once, and flashes the
// screen briefly. A front end that draws only on demand is not waited for: the capture renders
// its own frame.
#pragma once

#include <cstdint>

#include "platform/scene/component.h"

namespace lumetta {

class image;
class ui_photo;

class photo_shutter : public component_base<photo_shutter> {
public:
    ui_photo* m_photo = nullptr;  // set in the scene
    image* m_flash = nullptr;     // optional: a screen-filling image whose alpha flashes after the capture
    float m_flash_alpha = 0.85f;
    float m_flash_s = 0.2f;
    // A front end that never draws the size asked for (it could not make such a target) is waited
    // for this long, then the capture goes ahead.
    float m_max_wait_s = 1.0f;

    void on_enable() override;  // arms the shutter
    void update() override;
    void remap(const reference_map& refs) override;

    bool armed() const { return m_armed; }

private:
    bool m_armed = false;
    std::uint64_t m_frames_at_show = 0;
    double m_shown_at_s = 0.0;
    double m_flash_at_s = -1.0;
};

}  // namespace lumetta
