// The light list: a row per light of the set (pressing one opens the light editor on it), buttons
// that add a point, spot or directional light and open the editor on it, and the scene's ambient
// colour through the colour picker. Every showing rebuilds the rows from the live light root, and
// so does any change of the lights while it is shown (one added, deleted, or a record loaded); a
// row reads "Spot light 2": the light's type and its place among the lights of that type.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/component.h"

namespace lumetta {

class color_picker;
class ui_light;

class ui_add_light : public component_base<ui_add_light> {
public:
    static constexpr std::int32_t text_light_cap = 11201;  // the notice when the set is full

    node* m_light_root = nullptr;
    node* m_light_list = nullptr;  // the rows' container
    ui_light* m_ui_light = nullptr;
    color_picker* m_color_picker = nullptr;

    // Rebuilds the rows, binds the controls and shows the panel.
    void init();

    void on_enable() override;
    void update() override;
    void remap(const reference_map& refs) override;

private:
    void rebuild_rows();
    // The light nodes under the light root now, in order: what the rows were built from.
    std::vector<std::uint64_t> light_nodes() const;
    void add_row(node& row_template, const node& light_node, const std::string& label_text);
    void open_picker();
    void add_and_edit(int template_index);
    bool m_showing = false;  // init is showing the panel: that showing must not rebuild again
    std::vector<std::uint64_t> m_rows_for;
};

}  // namespace lumetta
