// One angle section of a panel: an optional on/off switch ("on/Toggle") and the sliders "X", "Y" and
// "Z" that edit one angle override. The owning panel points m_angle at the override and calls
// angle(); the section also refreshes itself each time it is shown.
#pragma once

#include <cstdint>

#include "platform/scene/component.h"

namespace lumetta {

class bone_angle;

class ui_bone_angle : public component_base<ui_bone_angle> {
public:
    bone_angle* m_angle = nullptr;  // the override edited; unset: the section does nothing

    // Shows the override's flag and angles without touching the override, then hands the user's
    // changes to it. Binding is silent, so a slider whose range is narrower than the stored angle
    // shows the limit but leaves the angle as it is until the user moves the slider.
    void angle();

    void on_enable() override { angle(); }
    void remap(const reference_map& refs) override;

private:
    // The node of the override bound last: handlers look it up again, so a section whose override
    // was destroyed (a deleted light) writes nowhere.
    std::uint64_t m_bound_node = 0;
    const bone_angle* m_bound = nullptr;
};

}  // namespace lumetta
