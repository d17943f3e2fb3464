// The main view: walks the camera rig with the joystick or the W, S, A, D keys, sets the camera
// height from its slider, opens the editing panels from the tool bar (autosaving first), opens
// the light editor on a light tapped in the 3D view, and undoes and redoes edits.
#pragma once

#include "core/ui_cam_rot.h"
#include "platform/scene/component.h"

namespace lumetta {

class camera;
class character_controller;
class edit_history;
class slider;
struct scene_state;
class joystick;
class light;
class ui_back;
class ui_light;
class ui_save;
struct pointer_event;

class ui_player : public component_base<ui_player>, public tap_target {
public:
    static constexpr const char* light_tag = "light";

    camera* m_player_cam = nullptr;
    float m_move_speed = 1.0f;  // units per second at full joystick deflection
    character_controller* m_characterController = nullptr;
    joystick* m_joy = nullptr;
    // The light editor a tapped light opens; when the scene names only its node, the editor on
    // that node.
    ui_light* m_light = nullptr;
    // The panels the tool bar opens, by node: showing one is activating its node, and the view
    // needs nothing else of them.
    node* m_light_node = nullptr;          // light editor
    node* m_cam_node = nullptr;            // camera panel
    node* m_ui_girl_node = nullptr;        // character panel
    node* m_ui_add_light_node = nullptr;   // light list
    ui_save* m_ui_save = nullptr;
    ui_back* m_ui_back = nullptr;
    node* m_hd_select_node = nullptr;      // photo quality chooser
    node* m_ui_debug = nullptr;
    edit_history* m_history = nullptr;     // optional: without it the undo and redo buttons do nothing

    // The light the last tap picked, for the light editor to bind; null when it had none.
    light* m_picked_light = nullptr;

    void start() override;   // binds the height slider and the tool bar, once
    void update() override;  // the walk
    void late_update() override;  // dims undo or redo while there is nothing to go to
    void remap(const reference_map& refs) override;

    // Hides the light editor, the camera panel, the character panel and the light list; the
    // background panel, the save panel, the photo chooser and the debug panel stay as they are.
    void hide_all();
    // A tap on the look-around surface: a light under it opens the light editor on that light.
    void on_tap(const pointer_event& e) override;
    // After an undo or redo: a light that came back (a deletion undone) has the light editor opened
    // on it, and a position pad aimed at a light that left closes.
    void show_restored(const scene_state& before, const scene_state& after);

private:
    void autosave();
    void show_history_availability();
};

}  // namespace lumetta
