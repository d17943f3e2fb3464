// Pose mode of the studio: whether the figure shows its joint markers and takes touches as joint
// picks, and which joint is selected (by name, so the choice survives a model switch). The
// character panel's "Pose" switch turns it on and off, the main view's pose tool turns it on and,
// once on, brings the pose panel back over the panels that cover it; while it is on, the pose
// panel is shown, and closing that panel leaves pose mode.
#pragma once

#include <string>
#include <vector>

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
    std::vector<node*> m_covers;  // panels the pose tool hides to bring the pose panel back

    bool m_on = false;
    std::string m_selected;  // empty: no joint selected

    void set_pose_mode(bool on);
    // Pose mode on, and the pose panel on top with the covering panels hidden.
    void show_pose_panel();
    // False (nothing changes) when the current model has no joint of that name.
    bool select(const std::string& joint);
    // The current model's pose component, or null when the scene has none.
    girl_pose* current_pose() const;

    void start() override;
    void update() override;
    void remap(const reference_map& refs) override;
};

}  // namespace lumetta
