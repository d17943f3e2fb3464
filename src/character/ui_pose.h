// Pose mode of the studio: whether the figure shows its joint markers and takes touches as joint
// picks, and which joint is selected (by name, so the choice survives a model switch). The
// character panel's "Pose" switch and the main view's pose tool both turn it on and off; while it
// is on, the pose panel is shown.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class button;
class girl_pose;
class toggle;

class ui_pose : public component_base<ui_pose> {
public:
    node* m_panel = nullptr;      // the pose panel, shown while pose mode is on
    toggle* m_switch = nullptr;   // "Pose" in the character panel (optional)
    button* m_tool = nullptr;     // the main view's pose tool (optional)

    bool m_on = false;
    std::string m_selected;  // empty: no joint selected

    void set_pose_mode(bool on);
    // False (nothing changes) when the current model has no joint of that name.
    bool select(const std::string& joint);
    // The current model's pose component, or null when the scene has none.
    girl_pose* current_pose() const;

    void start() override;
    void update() override;
    void remap(const reference_map& refs) override;
};

}  // namespace lumetta
