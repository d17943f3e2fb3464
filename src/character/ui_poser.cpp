/*
 * Fills a list panel with one button row per pose by cloning a template row, and rebuilds the
 * whole list whenever its contents may have changed. Showing the panel, a change of current model,
 * a confirmed delete and a successful save all run init() and then lay_out_lists_now(), in that
 * order, because the layout needs the new rows to exist. Button and dialog callbacks run long
 * after they are bound, so they capture names by value and look up the hub, model and store again
 * when they fire.
 */
#include "character/ui_poser.h"

#include <string>

#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/pose_library.h"
#include "core/ui_double_select.h"
#include "core/ui_input.h"
#include "core/panel_layout.h"
#include "core/shell_binding.h"
#include "core/sys.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/engine.h"
#include "platform/persistent_store.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect.h"

namespace lumetta {

namespace {
// Null when the world has no services, so callers check the result before building a pose_library
// on it.
persistent_store* store_of(const world& w) {
    engine* e = w.services();
    return e ? e->store : nullptr;
}
}  // namespace

girl* ui_poser::get_girl() const { return sys::_instance ? sys::_instance->m_girl : nullptr; }

namespace {
// A row of the pose being held stands out from the others.
constexpr glm::vec4 current_row_color{0.98f, 0.62f, 0.30f, 0.35f};
}  // namespace

void ui_poser::show_pose_name() {
    label* l = control_at<label>(owner(), "name_poser");
    if (!l) return;
    // The pose the model holds now, whoever chose it (a row, a load): its display name.
    l->live_text = [this] {
        const girl* g = get_girl();
        const std::string pose = g ? g->m_poser : std::string();
        // Without a hub there is no language table to ask, and the raw pose identifier is shown.
        return sys::_instance ? sys::_instance->display_name(pose) : pose;
    };
    // Filled in once here so that the label is right from the moment the panel opens.
    l->text = l->live_text();
}

void ui_poser::on_enable() {
    init();
    show_pose_name();
    lay_out_lists_now(owner());
}

void ui_poser::update() {
    // m_built_for stays null until a build has succeeded, so a list that was never built is left
    // to on_enable(). It is only compared here, never dereferenced, so it may outlive the model it
    // points to.
    if (m_built_for && get_girl() != m_built_for) {
        init();
        lay_out_lists_now(owner());
    }
    // Runs after a possible rebuild, so it works on the new rows.
    m_thumbnails.step(owner(), get_girl());
}

void ui_poser::init() {
    node& panel = owner();
    engine_log& log = scene().log();
    const girl* g = get_girl();
    if (!m_list || !g) {
        log.error("pose list '" + panel.path() + "': " + (!m_list ? "no row container" : "no current model"));
        return;
    }
    // The template has to live outside m_list, or the loop below would destroy it with the old
    // rows. This check comes before that loop, so a panel without a template keeps the rows it
    // had.
    node* row_template = part_at(panel, "name");
    if (!row_template) return;
    // Hidden at once so the old rows neither show nor take taps during the frame they still exist.
    for (const auto& row : m_list->children()) {
        row->set_active(false);
        scene().destroy(row.get());
    }

    m_built_for = g;
    // The old rows are on their way out, so the thumbnails must let go of them before new ones are
    // registered.
    m_thumbnails.clear_rows();
    m_thumbnails.rehearse_before_next_picture();
    const sys* hub = sys::_instance;
    // Walks the names backwards: a model listing a, b, c gets the rows c, b, a.
    for (auto it = g->m_posers.rbegin(); it != g->m_posers.rend(); ++it) {
        const std::string pose = *it;
        node* row = scene().instantiate(*row_template, m_list);
        node* text = row->child(0);
        if (label* l = text ? text->get<label>() : nullptr) l->text = hub ? hub->display_name(pose) : pose;
        if (image* face = row->get<image>()) {
            // The template's own colour is kept as "normal", so a row returns to it once the model
            // holds another pose.
            face->live_color = [this, pose, normal = face->color] {
                const girl* current = get_girl();
                return current && current->m_poser == pose ? current_row_color : normal;
            };
            face->color = face->live_color();
        }
        row->set_name(pose);
        row->set_local_scale(glm::vec3(1.0f));
        row->set_local_position(glm::vec3(0.0f));
        row->set_active(true);
        const bool bound = bind_button(row->get<button>(), [this, pose] {
            if (girl* current = get_girl()) current->poser(pose);
        });
        if (!bound) log.error("pose list '" + panel.path() + "': the row template 'name' holds no button");
        m_thumbnails.add_shipped_row(*row, pose);
    }

    // Added after the loop so that the user's poses come below the model's own.
    add_user_rows(*row_template);
    bind_button(control_at<button>(panel, "save_pose"), [this] { ask_for_pose_name(); });
    bind_button(control_at<button>(panel, "close"), [this] { owner().set_active(false); });
}

// ---- the user's own poses ----

void ui_poser::add_user_rows(node& row_template) {
    persistent_store* store = store_of(scene());
    if (!store) return;
    for (const std::string& name : pose_library(*store).names()) {
        node* row = scene().instantiate(row_template, m_list);
        if (node* text = row->child(0); text && text->get<label>()) text->get<label>()->text = name;
        // The prefix keeps a user pose apart from a model pose of the same name: a saved "sit"
        // becomes the node "mine:sit".
        row->set_name("mine:" + name);
        row->set_local_scale(glm::vec3(1.0f));
        row->set_local_position(glm::vec3(0.0f));
        row->set_active(true);
        bind_button(row->get<button>(), [this, name] {
            persistent_store* s = store_of(scene());
            // Read from the store at the press, not when the row was built; a pose that no longer
            // loads is logged and the figure stays as it is.
            const auto pose = s ? pose_library(*s).load(name) : std::nullopt;
            girl* g = get_girl();
            girl_pose* figure = g ? g->owner().get<girl_pose>() : nullptr;
            if (!pose || !figure) {
                scene().log().error("pose list: the pose '" + name + "' cannot be read");
                return;
            }
            figure->apply(*pose);
        });
        // The delete button at the row's right end.
        node* del = row->create_child("delete");
        auto& r = del->add_component<rect>();
        // With the pivot on the button's right edge, the offset of -4 leaves a gap of 4 between
        // that edge and the row's end.
        r.pivot = glm::vec2(1.0f, 0.5f);
        r.place(glm::vec2(1.0f, 0.5f), glm::vec2(-4.0f, 0.0f), glm::vec2(40.0f, 40.0f));
        auto& icon = del->add_component<image>();
        icon.color = glm::vec4(1, 1, 1, 0.08f);
        icon.corner_radius = 10.0f;
        icon.icon = "@trash";
        icon.icon_px = 22.0f;
        del->add_component<button>();
        bind_button(del->get<button>(), [this, name] { ask_to_delete(name); });
        // A pose that cannot be read still gets its row and delete button, just no picture, so the
        // user can remove it.
        if (const auto pose = pose_library(*store).load(name))
            m_thumbnails.add_user_row(*row, name, *pose, pose_library::to_text(*pose));
    }
}

void ui_poser::ask_to_delete(const std::string& name) {
    sys* hub = sys::_instance;
    ui_double_select* dialog = hub ? hub->m_double_select : nullptr;
    if (!dialog) return;
    dialog->owner().set_active(true);
    if (dialog->m_text) dialog->m_text->text = hub->get_language(text_delete_question) + " " + name;
    // The name is copied because the dialog answers later. Nothing is removed until then, and the
    // rebuild afterwards drops the deleted row.
    dialog->m_Action = [this, name] {
        if (persistent_store* s = store_of(scene())) pose_library(*s).remove(name);
        init();
        lay_out_lists_now(owner());
    };
}

void ui_poser::ask_for_pose_name() {
    sys* hub = sys::_instance;
    ui_input* dialog = hub ? hub->m_ui_input : nullptr;
    if (!dialog) {
        scene().log().error("pose list: no name dialog to save the pose with");
        return;
    }
    // Captures nothing and finds the dialog on each call, so the confirm action below can keep its
    // own copy.
    const auto message = [](const std::string& text) {
        const sys* h = sys::_instance;
        node* m = h && h->m_ui_input ? h->m_ui_input->owner().find("plane/message") : nullptr;
        if (label* l = m ? m->get<label>() : nullptr) l->text = text;
    };
    dialog->owner().set_active(true);
    message("");
    // A pose is a new thing each time: the name typed for the last one (or for a scene) is no
    // suggestion for it. The save panel keeps its last name, as re-saving a scene wants.
    if (dialog->m_text) dialog->m_text->text.clear();
    dialog->m_action = [this, message] {
        sys* h = sys::_instance;
        ui_input* d = h ? h->m_ui_input : nullptr;
        persistent_store* s = store_of(scene());
        girl* g = get_girl();
        const girl_pose* figure = g ? g->owner().get<girl_pose>() : nullptr;
        if (!d || !d->m_text || !s || !figure) return;
        const std::string name = d->m_text->text;
        if (name.empty()) return;  // nothing typed: the dialog stays open
        std::string error;
        // The pose is captured at confirmation, not when the dialog opened. On failure the dialog
        // stays open with the typed name: "sit|left" gets the message about the bar, any other
        // failure the general one.
        if (!pose_library(*s).save(name, figure->capture(), error)) {
            scene().log().info("pose list: " + error);
            message(h->get_language(name.find('|') != std::string::npos ? text_bar_in_name : text_save_failed));
            return;
        }
        d->owner().set_active(false);
        init();
        lay_out_lists_now(owner());
    };
}

}  // namespace lumetta
