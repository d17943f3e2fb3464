// The save panel and the scene record: writes the whole staged scene as one "|"-separated line
// into the persistent store under a name, keeps the save list, and applies a stored record back.
// As a panel it lists the saves, loads one after a confirmation and saves under a typed name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/store_keys.h"
#include "platform/scene/component.h"

namespace lumetta {

class girl;
class ui_cam_rot;

class ui_save : public component_base<ui_save> {
public:
    static constexpr const char* autosave_name = store_keys::autosave;

    node* m_lights = nullptr;  // the light root
    node* m_back = nullptr;    // the background root
    ui_cam_rot* m_ui_cam_rot = nullptr;
    std::string m_temp;        // the default record, applied when nothing usable is stored
    node* m_save_list = nullptr;  // the list entries' container; without one there is no panel

    // Language-table numbers of what the panel tells the user.
    static constexpr std::int32_t text_load_question = 10062;
    static constexpr std::int32_t text_bar_in_name = 10300;
    static constexpr std::int32_t text_load_failed = 10301;
    static constexpr std::int32_t text_save_failed = 10302;
    static constexpr std::int32_t text_reserved_name = 11200;
    static constexpr std::int32_t text_lights_left_out = 11202;
    static constexpr std::int32_t text_autosave_kept_aside = 11203;

    // False, with a log line, when the name holds "|" or is one of the studio's own keys (the
    // autosave excepted), the scene cannot be written, or the store could not make it durable.
    // Nothing is stored then. Loading takes any name: older stores may list such saves.
    bool save(const std::string& name);
    // All or nothing: a record that fails its check leaves the scene exactly as it was and
    // answers false; a missing or empty record applies the default record.
    bool load(const std::string& name);
    bool save_temp() { return save(autosave_name); }
    // Start-up restore: a corrupt autosave falls back to the default record.
    bool load_temp();
    girl* get_girl() const;
    // The version the writer puts in the "ver" section.
    std::int32_t version() const { return m_ver; }

    // The record the writer would store now; empty with an error when the scene can't be written.
    std::string build_record(std::string& error) const;
    // Checks, then applies, one record text (the stored string, or the default when it has no "|").
    // lights_left_out, when given, counts the record's lights past the set's cap (not loaded).
    bool apply_record(const std::string& text, std::string& error, int* lights_left_out = nullptr);
    static std::vector<std::string> split_fields(const std::string& text);

    // ---- the panel ----
    // Rebuilds the entries from the save list and rebinds the buttons; each showing runs it.
    void init();
    void on_enable() override { init(); }
    void remap(const reference_map& refs) override;

private:
    void ask_to_load(const std::string& name);
    void ask_for_name();
    // The confirmation dialog again, as a notice: the text and an "ok" that only closes it.
    void tell(std::int32_t text_id);
    // The name dialog's message line (optional in its layout), empty to clear it.
    void set_name_dialog_message(const std::string& text);

    std::int32_t m_ver = 102;
};

}  // namespace lumetta
