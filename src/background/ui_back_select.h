// The backdrop catalogue: one row for "no backdrop", then one per child of the background root;
// a row shows its backdrop through the hub.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class ui_back_select : public component_base<ui_back_select> {
public:
    node* m_list = nullptr;  // layout container of the rows
    node* m_root = nullptr;  // the background root

    // Built at the first showing, so the rows are there for the very next tap.
    void on_enable() override;
    void remap(const reference_map& refs) override {
        refs.fix(m_list);
        refs.fix(m_root);
    }
    void init();

private:
    bool m_built = false;
    void add_sub(const std::string& name, const std::string& label_text);
};

}  // namespace lumetta
