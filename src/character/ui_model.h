// The model choice panel: one button per model, each making its model current and rebinding the
// character panel to it. The panel stays open until its "close" button.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace lumetta {

class ui_girl;

class ui_model : public component_base<ui_model> {
public:
    ui_girl* m_ui_girl = nullptr;
    // Node names of the models offered; each has its button at "Content/List/<name>".
    std::vector<std::string> m_models;

    void model(const std::string& name);

    // Bound on the first showing rather than at the next frame's start, so the buttons work at once.
    void on_enable() override;
    // Marks the button of the current model.
    void late_update() override;
    void remap(const reference_map& refs) override;

private:
    bool m_bound = false;
};

}  // namespace lumetta
