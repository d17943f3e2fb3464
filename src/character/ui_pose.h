// Pose mode of the studio: whether the figure shows its joint markers and takes touches as joint
// picks, and which joint is selected (by name, so the choice survives a model switch).
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class girl_pose;

class ui_pose : public component_base<ui_pose> {
public:
    bool m_on = false;
    std::string m_selected;  // empty: no joint selected

    void set_pose_mode(bool on);
    // False (nothing changes) when the current model has no joint of that name.
    bool select(const std::string& joint);
    // The current model's pose component, or null when the scene has none.
    girl_pose* current_pose() const;
};

}  // namespace lumetta
