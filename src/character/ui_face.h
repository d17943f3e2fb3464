// The expression panel: one row per blend shape of the current model's reference mesh, a label and
// a weight slider each, and a button that returns every weight to 0.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class girl;
class layout;

class ui_face : public component_base<ui_face> {
public:
    static constexpr std::size_t name_prefix_length = 24;  // the models' "..._faces_" prefix

    layout* m_list = nullptr;  // where the rows go

    // Rebuilds the rows from the model that is current now.
    void init();
    // What a row shows for a blend-shape name: the name without its 24-character prefix; a name
    // shorter than the prefix is shown whole. Counted in characters, not bytes.
    static std::string row_label(const std::string& blend_shape_name);

    void on_enable() override;
    // Rebuilds the rows when another model became current while the panel is shown.
    void update() override;
    // The first showing has built the rows; arrange them now rather than at the next layout pass.
    void start() override;
    void remap(const reference_map& refs) override;

private:
    girl* get_girl() const;
    const girl* m_built_for = nullptr;
};

}  // namespace lumetta
