/*
 * Turns the staged scene into one text line and back, and runs the panel around it. Writing goes
 * through the section table: each section gives its values, which are appended to the record, and
 * the record is stored together with a list of saved names. Reading splits the line into fields
 * and walks them twice, first to check and then to apply, so clearing the scene waits until the
 * check has passed. The panel's buttons only open shared dialogs of the hub; the real load or save
 * runs later, from the action left in the dialog.
 */
#include "persistence/ui_save.h"

#include "persistence/scene_record_pose.h"

#include "core/bone_angle.h"
#include "character/girl.h"
#include "core/panel_layout.h"
#include "core/shell_binding.h"
#include "core/sys.h"
#include "core/text_forms.h"
#include "core/ui_cam_rot.h"
#include "core/ui_double_select.h"
#include "core/ui_input.h"
#include "persistence/scene_record_layout.h"
#include "persistence/scene_record_pose.h"
#include "persistence/scene_record_walk.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/persistent_store.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace lumetta {

namespace {
// Null when the world has no engine or the engine has no store, so callers test the result before
// using it.
persistent_store* store_of(const world& w) {
    engine* e = w.services();
    return e ? e->store : nullptr;
}
}  // namespace

// Read from the hub on every call and not kept, so a changed model is seen at once. Null without a
// hub.
girl* ui_save::get_girl() const { return sys::_instance ? sys::_instance->m_girl : nullptr; }

// Keeps empty fields and returns at least one field: "ab|c|" gives "ab", "c" and "", and an empty
// text gives one empty field. Callers rely on both, apply_record to spot a text without a bar and
// init to skip the end of the list.
std::vector<std::string> ui_save::split_fields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t bar = text.find('|', from);
        fields.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return fields;
}

// An empty string is the sign of failure, which is what save() tests. A section that fails drops
// everything gathered so far, so a partial record is not returned.
std::string ui_save::build_record(std::string& error) const {
    sys* hub = sys::_instance;
    if (!hub || !get_girl()) {
        error = "no hub or no current model";
        return {};
    }
    const record_scene scene{*hub, const_cast<ui_save&>(*this)};
    std::string rec;
    for (const record_section& section : scene_record_sections()) {
        // One section may give several instances or none; each is written in turn, in the order of
        // the table, with m_ver deciding the format.
        std::vector<section_values> instances;
        if (!section.write(scene, instances, error)) return {};
        for (const section_values& v : instances)
            if (!write_record_section(rec, v, m_ver, error)) return {};
    }
    return rec;
}

bool ui_save::save(const std::string& name) {
    engine_log& log = scene().log();
    if (name.find('|') != std::string::npos) {
        log.error("save: the name '" + name + "' contains '|', which the save list cannot hold; nothing saved");
        return false;
    }
    // A record stored under one of the studio's own keys would replace the save list, the consent
    // flag or a pose; only the autosave itself writes under a reserved name.
    if (name != autosave_name && store_keys::is_reserved(name)) {
        log.error("save: '" + name + "' is one of the studio's own store keys; nothing saved");
        return false;
    }
    persistent_store* store = store_of(scene());
    if (!store) {
        log.error("save '" + name + "': no persistent store");
        return false;
    }
    std::string error;
    const std::string record = build_record(error);
    if (record.empty()) {
        log.error("save '" + name + "': " + error + "; nothing saved");
        return false;
    }
    // The old list and record are read before either is changed, because the rollback below needs
    // them. The has_key answers are kept as well: a key that was absent must be deleted again, not
    // set to an empty text.
    const std::string old_list = store->get_string(store_keys::save_list);
    const bool had_list = store->has_key(store_keys::save_list);
    const bool had_record = store->has_key(name);
    const std::string old_record = store->get_string(name);
    std::string list = old_list;
    bool listed = false;
    // Whole entries are compared, not a substring of the list, so "cat" is not taken as listed
    // because "cats" is. Saving over a listed name leaves the list as it was; a new one is added
    // with its own bar, "a|b|" becoming "a|b|c|".
    for (const auto& entry : split_fields(list))
        if (entry == name) listed = true;
    if (!listed) list += name + "|";
    store->set_string(store_keys::save_list, list);
    store->set_string(name, record);
    if (!store->save()) {
        // The store keeps unsaved writes for a later save to retry; a save that failed must leave
        // no trace instead, or the panel would list a name the store never held.
        auto restore = [&](const std::string& key, bool had, const std::string& value) {
            if (had) store->set_string(key, value);
            else store->delete_key(key);
        };
        restore(store_keys::save_list, had_list, old_list);
        restore(name, had_record, old_record);
        log.error("save '" + name + "': the store could not write it to permanent storage; nothing saved");
        return false;
    }
    log.info("saved " + name + ": " + record);
    return true;
}

// The walk goes on only while error is empty and reports success by it, so callers must pass in an
// empty string.
bool ui_save::apply_record(const std::string& text, std::string& error, int* lights_left_out) {
    sys* hub = sys::_instance;
    if (!hub) {
        error = "no hub";
        return false;
    }
    std::vector<std::string> fields = split_fields(text);
    // One field means the text held no bar, as with a missing save, which reads as an empty text.
    // The default record takes its place and goes through the same check.
    if (fields.size() <= 1) fields = split_fields(m_temp);
    if (!walk_scene_record(fields, *hub, *this, false, error)) return false;
    // From here on the old scene is being taken apart and nothing here can bring it back, so this
    // has to stay below the checking walk. The light count is taken from the applying walk alone.
    hub->clear_lights();
    if (girl* g = get_girl()) g->restart_blend();
    reset_posing_and_outfit({*hub, *this}, get_girl());
    return walk_scene_record(fields, *hub, *this, true, error, lights_left_out);
}

bool ui_save::load(const std::string& name) {
    engine_log& log = scene().log();
    persistent_store* store = store_of(scene());
    // Without a store, or without a record under this name, the text is empty and apply_record
    // uses the default, so a load of an unknown name can still succeed.
    const std::string stored = store ? store->get_string(name) : std::string{};
    log.info("load " + name + ": " + stored);
    std::string error;
    int left_out = 0;
    if (!apply_record(stored, error, &left_out)) {
        log.error("load '" + name + "': " + error + "; the scene is unchanged");
        return false;
    }
    // Lights over the cap do not fail the load: the user gets a notice and the answer is still
    // true. The total is rebuilt from the cap and the excess, so with a cap of 8 and 2 left out
    // the log would say 10.
    if (left_out > 0) {
        log.error("load '" + name + "': the record holds " + std::to_string(sys::max_lights + left_out) +
                  " lights; the set takes " + std::to_string(sys::max_lights) + ", so the first " +
                  std::to_string(sys::max_lights) + " were loaded");
        tell(text_lights_left_out);
    }
    return true;
}

// An absent autosave is already covered by load(), which applies the default and answers true. The
// steps below run when the check has refused a record.
bool ui_save::load_temp() {
    if (load(autosave_name)) return true;
    // The next autosave would replace the user's scene for good: it goes aside first.
    persistent_store* store = store_of(scene());
    const std::string unreadable = store ? store->get_string(autosave_name) : std::string{};
    // An empty text is not set aside, so it can't replace a copy kept earlier under the recovery
    // key.
    if (store && !unreadable.empty()) {
        store->set_string(store_keys::recovery, unreadable);
        if (store->save()) {
            scene().log().error(std::string("the autosave fails its check; it is kept under '") + store_keys::recovery +
                                "' and the default scene is shown");
            tell(text_autosave_kept_aside);
        } else {
            // The store would hold on to the unsaved copy and write it at a later save, after the
            // log has said it was not kept.
            store->delete_key(store_keys::recovery);
            scene().log().error("the autosave fails its check and could not be kept aside: the store cannot save");
        }
    }
    scene().log().error("the autosave could not be restored; starting from the default scene");
    std::string error;
    if (!apply_record(m_temp, error)) {
        scene().log().error("the default record does not load: " + error);
        return false;
    }
    return true;
}

// ---- the panel ----

void ui_save::remap(const reference_map& refs) {
    // These are the class's four pointer members; a new one that refers to a node or component
    // belongs here too.
    refs.fix(m_lights);
    refs.fix(m_back);
    refs.fix(m_ui_cam_rot);
    refs.fix(m_save_list);
}

// Runs at each showing and again after a save from the name dialog, so it has to cope with entries
// and button actions left by an earlier run.
void ui_save::init() {
    // A ui_save without a list container is the record writer alone (no panel to build).
    if (!m_save_list) return;
    engine_log& log = scene().log();
    node& panel = owner();
    persistent_store* store = store_of(scene());
    const std::string list = store ? store->get_string(store_keys::save_list) : std::string{};
    log.info("save list: " + list);

    sys* hub = sys::_instance;
    // Hidden first, so the old entries neither show nor take taps in the frame they still exist.
    for (const auto& entry : m_save_list->children()) entry->set_active(false);
    if (hub) hub->remove_child(m_save_list);

    node* entry_template = part_at(panel, "save");
    for (const std::string& name : split_fields(list)) {
        // The stored list ends with a bar, so its last field is empty: "a|b|" splits into three
        // fields and makes two entries.
        if (name.empty() || !entry_template) continue;
        node* entry = scene().instantiate(*entry_template, m_save_list);
        node* text = entry->child(0);
        if (label* l = text ? text->get<label>() : nullptr) l->text = name;
        entry->set_name(name);
        entry->set_local_scale(glm::vec3(1.0f));
        entry->set_local_position(glm::vec3(0.0f));
        entry->set_active(true);
        // The entry's own name says which save it loads, as the list's key.
        const std::uint64_t entry_id = entry->id();
        const bool bound = bind_button(entry->get<button>(), [this, entry_id] {
            if (const node* e = scene().find_node(entry_id)) ask_to_load(e->name());
        });
        if (!bound) log.error("save panel '" + panel.path() + "': the entry template 'save' holds no button");
    }

    bind_button(control_at<button>(panel, "Content/List/save"), [this] { ask_for_name(); });
    bind_button(control_at<button>(panel, "close"), [this] { owner().set_active(false); });
    // Comes after the loop so that the new entries are counted in the layout.
    lay_out_lists_now(panel);
}

void ui_save::ask_to_load(const std::string& name) {
    sys* hub = sys::_instance;
    ui_double_select* dialog = hub ? hub->m_double_select : nullptr;
    if (!dialog) {
        scene().log().error("save panel: no confirmation dialog to ask before loading '" + name + "'");
        return;
    }
    dialog->owner().set_active(true);
    if (dialog->m_text) dialog->m_text->text = hub->get_language(text_load_question);
    // The name is captured by value because the caller passes a reference into the entry's node,
    // which may be gone when the user confirms.
    dialog->m_Action = [this, name] {
        // load() is all or nothing: on failure the scene is as it was, and the user is told.
        if (!load(name)) tell(text_load_failed);
    };
}

void ui_save::tell(std::int32_t text_id) {
    sys* hub = sys::_instance;
    ui_double_select* dialog = hub ? hub->m_double_select : nullptr;
    if (!dialog) {
        scene().log().error("save panel: no confirmation dialog to tell the user text " + std::to_string(text_id));
        return;
    }
    dialog->owner().set_active(true);
    if (dialog->m_text) dialog->m_text->text = hub->get_language(text_id);
    // Replaces the action of the last question; otherwise confirming the notice would run that
    // load again.
    dialog->m_Action = [] {};
}

// Does nothing when the hub, the dialog, the message node or its label is missing.
void ui_save::set_name_dialog_message(const std::string& text) {
    const sys* hub = sys::_instance;
    node* message = hub && hub->m_ui_input ? hub->m_ui_input->owner().find("plane/message") : nullptr;
    if (label* l = message ? message->get<label>() : nullptr) l->text = text;
}

void ui_save::ask_for_name() {
    sys* hub = sys::_instance;
    ui_input* dialog = hub ? hub->m_ui_input : nullptr;
    if (!dialog) {
        scene().log().error("save panel: no name dialog to save with");
        return;
    }
    dialog->owner().set_active(true);
    set_name_dialog_message("");
    // Runs when the dialog is confirmed, so the hub and dialog are looked up afresh. Every refusal
    // returns before the dialog is closed, leaving the typed name there to be corrected.
    dialog->m_action = [this] {
        sys* h = sys::_instance;
        ui_input* d = h ? h->m_ui_input : nullptr;
        if (!d || !d->m_text) {
            scene().log().error("save panel: the name dialog has no text to read");
            return;
        }
        const std::string name = d->m_text->text;
        if (name.empty()) return;  // nothing typed: the dialog stays open
        // The save list separates names with "|", so such a name could never be listed.
        if (name.find('|') != std::string::npos) {
            scene().log().info("save panel: the name '" + name + "' contains '|'; not saved");
            set_name_dialog_message(h->get_language(text_bar_in_name));
            return;
        }
        // save() lets the autosave's name through for save_temp(), so a typed name has to be
        // refused here.
        if (store_keys::is_reserved(name)) {
            scene().log().info("save panel: '" + name + "' is reserved for the studio's own data; not saved");
            set_name_dialog_message(h->get_language(text_reserved_name));
            return;
        }
        if (!save(name)) {
            set_name_dialog_message(h->get_language(text_save_failed));
            return;
        }
        d->owner().set_active(false);
        // Rebuilds the list so the new save shows at once.
        init();
    };
}

}  // namespace lumetta
