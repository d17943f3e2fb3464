// The camera panel: the player camera's height, field of view and roll, quick roll buttons, a full
// angle reset, and the five picture effects of the camera's post-processing profile.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class bone_angle;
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
    void post();
    void bloom();
    void depth();
    void white();
    void vignette();
    void set_roll(float deg);
    slider* m_rot_slider = nullptr;
    bone_angle* m_cam_angle = nullptr;
};

// Forces two bloom parameters of the profile on its own node every frame.
class NewBehaviourScript1 : public component_base<NewBehaviourScript1> {
public:
    float m_intensity = 0.0f;
    float m_threshold = 1.0f;

    void start() override;
    void update() override;

private:
    volume* m_holder = nullptr;  // the bloom lives inside the holder's profile
};

}  // namespace lumetta
