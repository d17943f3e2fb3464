// The character panel: the current model's display name, the body, head and eye angle sections,
// and the buttons that open the model choice, the pose list and the expression panel; and the outfit
// switch, a view setting that dresses or undresses every model at once.
#pragma once

#include "platform/scene/component.h"

namespace lumetta {

class girl;
class toggle;
class ui_bone_angle;

class ui_girl : public component_base<ui_girl> {
public:
    node* m_poser = nullptr;  // the pose list panel
    node* m_face = nullptr;   // the expression panel
    node* m_model = nullptr;  // the model choice panel
    ui_bone_angle* m_body = nullptr;
    ui_bone_angle* m_head = nullptr;
    ui_bone_angle* m_right_eye = nullptr;
    ui_bone_angle* m_left_eye = nullptr;
    toggle* m_outfit = nullptr;  // optional: the outfit switch
    // The view setting the switch holds: every model shows its outfit or none does. A model shown
    // for the first time dresses itself, so the panel applies the setting again while it is open
    // and whenever it opens.
    bool m_outfit_on = true;

    // Whether the current model shows its outfit parts (a model without any counts as dressed).
    static bool outfit_shown(const girl& g);
    // Shows or hides the outfit parts of every model, so a model switch keeps the setting.
    static void show_outfits(bool on);

    // Binds the sections, the name and the buttons to the current model, unless they already edit
    // it. A model chooser forces a full binding by clearing the body section's reference first.
    void init();

    void on_enable() override;
    // A record loaded while the panel is open can switch the model: the sections follow at once,
    // so they never edit a hidden model.
    void update() override;
    void remap(const reference_map& refs) override;

private:
    bool bound_to(const girl* g) const;
    void bind_outfit();
    const girl* m_tried = nullptr;  // the model init last bound to, or failed to
};

}  // namespace lumetta
