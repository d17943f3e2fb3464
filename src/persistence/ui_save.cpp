#include "persistence/ui_save.h"

#include "core/bone_angle.h"
#include "character/girl.h"
#include "core/panel_layout.h"
#include "core/sys.h"
#include "core/text_forms.h"
#include "core/ui_cam_rot.h"
#include "core/ui_double_select.h"
#include "core/ui_input.h"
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
void add(std::string& record, const std::string& field) {
    record += field;
    record += '|';
}

persistent_store* store_of(const world& w) {
    engine* e = w.services();
    return e ? e->store : nullptr;
}
}  // namespace

girl* ui_save::get_girl() const { return sys::_instance ? sys::_instance->m_girl : nullptr; }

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

std::string ui_save::build_record(std::string& error) const {
    sys* hub = sys::_instance;
    girl* g = get_girl();
    if (!hub || !g) {
        error = "no hub or no current model";
        return {};
    }
    std::string rec;
    add(rec, "ver");
    add(rec, format_int(m_ver));
    add(rec, "model");
    add(rec, g->owner().name());

    if (m_lights) {
        for (const auto& child : m_lights->children()) {
            if (child->destroy_pending()) continue;  // already removed in this frame
            const light* l = child->get<light>();
            const bone_angle* ba = child->get<bone_angle>();
            if (!l || !ba) {
                error = "light root child '" + child->name() + "' has no light or no angle override";
                return {};
            }
            add(rec, "light");
            add(rec, format_int(static_cast<int>(l->type)));
            add(rec, format_float(l->intensity));
            add(rec, format_color(l->color));
            add(rec, format_int(static_cast<int>(l->shadows)));
            add(rec, format_float(l->shadow_strength));
            add(rec, format_float(l->range_m));
            add(rec, format_float(l->spot_angle_deg));
            add(rec, format_float(l->inner_spot_angle_deg));
            add(rec, format_vec3(child->local_position()));
            add(rec, format_vec3(ba->m_angle));
        }
    }

    const bone_angle* body = g->body();
    if (!body || !g->m_head || g->m_eyes.size() < 2 || !g->m_eyes[0] || !g->m_eyes[1] || g->m_meshs.empty() ||
        !g->m_meshs[0]) {
        error = "model '" + g->owner().name() + "' lacks its body override, head, eyes or first mesh";
        return {};
    }
    add(rec, "girl");
    add(rec, format_bool(body->enabled()));
    add(rec, format_vec3(body->m_angle));
    add(rec, format_bool(g->m_head->enabled()));
    add(rec, format_vec3(g->m_head->m_angle));
    add(rec, format_bool(g->m_eyes[0]->enabled()));
    add(rec, format_vec3(g->m_eyes[0]->m_angle));
    add(rec, format_bool(g->m_eyes[1]->enabled()));
    add(rec, format_vec3(g->m_eyes[1]->m_angle));
    add(rec, g->m_poser);

    camera* cam = hub->m_player_cam;
    post_profile* p = hub->m_volume ? &hub->m_volume->profile : nullptr;
    if (!cam || !p || !p->color || !p->bloom || !p->depth || !p->white || !p->vignette) {
        error = "no player camera, or the profile lacks one of the five effects";
        return {};
    }
    add(rec, "cam");
    add(rec, format_float(cam->owner().local_position().y));
    add(rec, format_float(cam->fov_deg));
    add(rec, format_color(scene().ambient_color));
    add(rec, format_bool(p->color->active));
    add(rec, format_float(p->color->post_exposure()));
    add(rec, format_float(p->color->contrast()));
    add(rec, format_float(p->color->saturation()));
    add(rec, format_bool(p->bloom->active));
    add(rec, format_float(p->bloom->threshold()));
    add(rec, format_float(p->bloom->intensity()));
    add(rec, format_float(p->bloom->scatter()));
    add(rec, format_color(p->bloom->tint()));
    add(rec, format_bool(p->depth->active));
    add(rec, format_float(p->depth->focus_distance()));
    add(rec, format_float(p->depth->focal_length()));
    add(rec, format_float(p->depth->aperture()));
    add(rec, format_bool(p->white->active));
    add(rec, format_float(p->white->temperature()));
    add(rec, format_float(p->white->tint()));
    add(rec, format_bool(p->vignette->active));
    add(rec, format_float(p->vignette->intensity()));
    add(rec, format_float(p->vignette->smoothness()));

    const bone_angle* back_angle = m_back ? m_back->get<bone_angle>() : nullptr;
    if (!back_angle) {
        error = "the background root is missing or has no angle override";
        return {};
    }
    std::string shown;
    for (const auto& child : m_back->children())
        if (child->active_self()) {
            shown = child->name();
            break;
        }
    add(rec, "back");
    add(rec, shown);
    add(rec, format_vec3(m_back->local_position()));
    add(rec, format_vec3(back_angle->m_angle));
    add(rec, format_vec3(m_back->local_scale()));
    add(rec, format_float(hub->get_blur_back()));

    const skinned_mesh* ref = g->m_meshs[0];
    for (int id = 0; id < ref->blend_shape_count(); ++id) {
        const float w = ref->weight(id);
        if (w > 1.0f) {
            add(rec, "");
            add(rec, "face");
            add(rec, format_int(id));
            add(rec, format_float(w));
        }
    }

    const bone_angle* cam_angle = cam->owner().get<bone_angle>();
    node* rig = cam->owner().parent();
    if (!cam_angle || !rig) {
        error = "the player camera has no angle override or no rig";
        return {};
    }
    add(rec, "pre_player");
    add(rec, format_vec3(rig->world_position()));
    add(rec, format_vec3(cam_angle->m_angle));
    add(rec, format_float(cam->fov_deg));
    add(rec, format_vec3(cam->owner().local_position()));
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
    std::string list = store->get_string(store_keys::save_list);
    bool listed = false;
    for (const auto& entry : split_fields(list))
        if (entry == name) listed = true;
    if (!listed) list += name + "|";
    store->set_string(store_keys::save_list, list);
    store->set_string(name, record);
    if (!store->save()) {
        log.error("save '" + name + "': the store could not write it to permanent storage");
        return false;
    }
    log.info("saved " + name + ": " + record);
    return true;
}

bool ui_save::apply_record(const std::string& text, std::string& error) {
    sys* hub = sys::_instance;
    if (!hub) {
        error = "no hub";
        return false;
    }
    std::vector<std::string> fields = split_fields(text);
    if (fields.size() <= 1) fields = split_fields(m_temp);
    if (!walk_scene_record(fields, *hub, *this, false, error)) return false;
    hub->remove_child(hub->m_light_root);
    if (girl* g = get_girl()) g->restart_blend();
    return walk_scene_record(fields, *hub, *this, true, error);
}

bool ui_save::load(const std::string& name) {
    engine_log& log = scene().log();
    persistent_store* store = store_of(scene());
    const std::string stored = store ? store->get_string(name) : std::string{};
    log.info("load " + name + ": " + stored);
    std::string error;
    if (!apply_record(stored, error)) {
        log.error("load '" + name + "': " + error + "; the scene is unchanged");
        return false;
    }
    return true;
}

bool ui_save::load_temp() {
    if (load(autosave_name)) return true;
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
    refs.fix(m_lights);
    refs.fix(m_back);
    refs.fix(m_ui_cam_rot);
    refs.fix(m_save_list);
}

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

    node* entry_template = panel.find("save");
    if (!entry_template) log.error("save panel '" + panel.path() + "': no entry template 'save'");
    for (const std::string& name : split_fields(list)) {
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

    node* save_button = panel.find("Content/List/save");
    if (!bind_button(save_button ? save_button->get<button>() : nullptr, [this] { ask_for_name(); }))
        log.error("save panel '" + panel.path() + "': no button at 'Content/List/save'");
    node* close = panel.find("close");
    if (!bind_button(close ? close->get<button>() : nullptr, [this] { owner().set_active(false); }))
        log.error("save panel '" + panel.path() + "': no button at 'close'");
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
    dialog->m_Action = [this, name] {
        // load() is all or nothing: on failure the scene is as it was, and the user is told.
        if (!load(name)) tell(text_load_failed);
    };
}

void ui_save::tell(std::int32_t text_id) {
    sys* hub = sys::_instance;
    ui_double_select* dialog = hub ? hub->m_double_select : nullptr;
    if (!dialog) return;
    dialog->owner().set_active(true);
    if (dialog->m_text) dialog->m_text->text = hub->get_language(text_id);
    dialog->m_Action = [] {};
}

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
        init();
    };
}

}  // namespace lumetta
