// The camera panel: the player camera's height, field of view and roll, quick roll buttons, a full
// angle reset, and the five picture effects of the camera's post-processing profile.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class bone_angle;
struct effect_param;
class camera;
class color_picker;
class slider;
class volume;

class ui_cam : public component_base<ui_cam> {
public:
    color_picker* m_color_picker = nullptr;
    camera* m_player_cam = nullptr;
    volume* m_volume = nullptr;

    // Every showing binds the camera controls, then the effects.
    void on_enable() override;
    void remap(const reference_map& refs) override;
    void init();

private:
    void bind_effects();
    // A colour parameter's swatch: shows the colour and opens the shared picker on it.
    void bind_color_swatch(const std::string& path, const effect_param& param);
    void set_roll(float deg);
    slider* m_rot_slider = nullptr;
    bone_angle* m_cam_angle = nullptr;
};

}  // namespace lumetta
