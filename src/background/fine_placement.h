// Fine placement: sliders "X", "Y", "Z" below its node bound once, the first time it shows, to
// the local position or the local Euler angles of one node; they keep showing that node's value.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class ui_modify : public component_base<ui_modify> {
public:
    node* m_target = nullptr;
    bool m_angle = false;
    // The axes the layout gives sliders to. An axis something else owns stays out: the camera
    // rig's height belongs to its controller, which stands it on the floor again every frame.
    std::string m_axes = "XYZ";

    // Binding here rather than at start: start waits for the next frame, and the panel would show
    // its sliders at zero for the frame it opens in.
    void on_enable() override;
    void remap(const reference_map& refs) override { refs.fix(m_target); }

private:
    bool m_bound = false;
};

}  // namespace lumetta
