// The light list: a row per light of the set (pressing one opens the light editor on it), buttons
// that add a point, spot or directional light and open the editor on it, and the scene's ambient
// colour through the colour picker. Every showing rebuilds the rows from the live light root.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class color_picker;
class ui_light;

class ui_add_light : public component_base<ui_add_light> {
public:
    node* m_light_root = nullptr;
    node* m_light_list = nullptr;  // the rows' container
    ui_light* m_ui_light = nullptr;
    color_picker* m_color_picker = nullptr;

    // Rebuilds the rows, binds the controls and shows the panel.
    void init();

    void on_enable() override;
    void remap(const reference_map& refs) override;

private:
    void add_row(node& row_template, const node& light_node);
    void open_picker();
    void add_and_edit(int template_index);
    bool m_showing = false;  // init is showing the panel: that showing must not rebuild again
};

}  // namespace lumetta
