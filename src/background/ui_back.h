// The background panel: moves, turns, scales and blurs the background root and its current
// backdrop, and opens the catalogue and the position pad. The hub rebinds it after every backdrop
// choice.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class ui_back_select;
class careful_pos;

class ui_back : public component_base<ui_back> {
public:
    ui_back_select* m_select = nullptr;
    node* m_back = nullptr;  // the background root
    careful_pos* m_careful_pos = nullptr;

    void start() override { init(); }
    void remap(const reference_map& refs) override;
    // Binds the panel's controls to the background root and the hub's current backdrop.
    void init();
    // How many times the panel was bound; the hub's show_back binds it again.
    int bind_count() const { return m_bind_count; }

private:
    void position();
    void reset_angles();
    int m_bind_count = 0;
};

}  // namespace lumetta
