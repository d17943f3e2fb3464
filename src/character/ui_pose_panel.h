// The pose panel: the pose list to start from (it opens over this panel, so closing it comes back
// here), the selected joint's name and its X/Y/Z angles as sliders with degree readouts,
// reset of the joint or of every joint, mirroring, and per hand its shapes and a curl slider per
// finger. It edits the current model's pose; what it shows follows the pose every frame.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class girl_pose;
class ui_pose;

class ui_pose_panel : public component_base<ui_pose_panel> {
public:
    node* m_poses = nullptr;  // the pose list (optional)

    void on_enable() override;
    void update() override;
    void remap(const reference_map& refs) override { refs.fix(m_poses); }

private:
    ui_pose* mode() const;
    girl_pose* pose() const;
    void bind_all();
    void show_values();  // sliders and labels from the pose, without notifying anyone
};

}  // namespace lumetta
