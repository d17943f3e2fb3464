// The pose list: one button per pose name of the current model, the last name read first; pressing
// one plays that pose and shows its name in "name_poser".
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class girl;

class ui_poser : public component_base<ui_poser> {
public:
    node* m_list = nullptr;  // where the rows go

    // Rebuilds the rows from the model that is current now.
    void init();

    void on_enable() override;
    // Rebuilds the rows when another model became current while the list is shown.
    void update() override;
    void remap(const reference_map& refs) override { refs.fix(m_list); }

private:
    girl* get_girl() const;
    void show_pose_name();
    const girl* m_built_for = nullptr;
};

}  // namespace lumetta
