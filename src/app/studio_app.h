// One running studio: the engine services made from the command line, the store, the world with
// the studio scene built from assets/, and the frame clock. The window and the headless runner
// both drive it.
#pragma once

#include <cstdint>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/world.h"

namespace lumetta {

class edit_history;
class persistent_store;
class sys;
class ui_save;
class ui_event_system;

class studio_app {
public:
    explicit studio_app(command_line cl);
    ~studio_app();

    // Folders, log file, store and scene; false with the reason logged when any is unusable.
    bool init(glm::ivec2 native_size);
    void frame(float dt_s = 1.0f / 60.0f);

    engine_log& log() { return m_log; }
    engine& services() { return m_engine; }
    world& scene() { return *m_world; }
    persistent_store& store() { return *m_store; }
    sys* hub() const;
    ui_save* save_panel() const;
    edit_history* history() const;  // null when the scene has none
    // The keyboard's undo (Ctrl+Z; with redo, Ctrl+Shift+Z). While a text field has the focus it
    // is the field's own, so typing a name never undoes the scene behind the dialog; otherwise
    // it steps the studio's edit history, unless a dialog (a name, a confirmation) is open.
    void undo_key(bool redo);
    bool modal_dialog_open() const;
    // Pointer, key and text input for the interface, delivered in the world's input phase.
    ui_event_system& ui_events() { return *m_events; }
    const command_line& options() const { return m_cl; }

    static std::filesystem::path default_assets_folder();

    // Language-table numbers of the start notice when saves won't outlast the run.
    static constexpr std::int32_t text_store_read_only = 11204;
    static constexpr std::int32_t text_store_in_memory = 11205;

private:
    // The notice, in the current language, that saves last only until the studio closes.
    void tell_if_saves_are_not_kept();
    bool m_store_notice_due = false;
    command_line m_cl;
    engine_log m_log;
    engine m_engine{m_log};
    std::unique_ptr<persistent_store> m_store;
    std::unique_ptr<world> m_world;
    std::unique_ptr<ui_event_system> m_events;
    node* m_scene_root = nullptr;
};

}  // namespace lumetta
