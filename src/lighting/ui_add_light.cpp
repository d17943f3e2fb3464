/*
 * Keeps the list's rows in step with the lights under the light root and leads from a row or an
 * add button to the light editor. Enabling the panel runs init(), which rebuilds the rows and
 * binds the controls; after that update() compares the current light ids with those the rows were
 * built from and rebuilds on a difference. Rows hold a light's name, not a pointer. Adding goes
 * through the hub, which is also asked for the light count first.
 */
#include "lighting/ui_add_light.h"

#include <string>
#include <vector>

#include "core/shell_binding.h"
#include "core/sys.h"
#include "core/ui_double_select.h"
#include "lighting/ui_light.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/ui/label.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"

namespace lumetta {

namespace {
constexpr const char* ambient_swatch = "Content/List/color/color";

void show_ambient(node& panel) {
    if (image* swatch = control_at<image>(panel, ambient_swatch)) {
        world& w = panel.scene();
        // The callback reads the world's colour each time it is called, so it also follows changes
        // made outside this panel.
        swatch->live_color = [&w] { return w.ambient_color; };
        swatch->color = w.ambient_color;
    }
}
}  // namespace

void ui_add_light::remap(const reference_map& refs) {
    refs.fix(m_light_root);
    refs.fix(m_light_list);
    refs.fix(m_ui_light);
    refs.fix(m_color_picker);
}

void ui_add_light::on_enable() {
    // When init() activates a hidden panel, this hook may run inside that call; the flag stops it
    // from starting init() a second time.
    if (!m_showing) init();
}

void ui_add_light::update() {
    // Ids are compared in order, so a reordering triggers a rebuild as well as an addition or
    // removal. A rename alone does not.
    if (light_nodes() != m_rows_for) rebuild_rows();
}

std::vector<std::uint64_t> ui_add_light::light_nodes() const {
    std::vector<std::uint64_t> ids;
    if (!m_light_root) return ids;
    for (const auto& child : m_light_root->children())
        if (!child->destroy_pending() && child->get<light>()) ids.push_back(child->id());
    return ids;
}

void ui_add_light::init() {
    node& panel = owner();
    rebuild_rows();

    show_ambient(panel);
    bind_button(control_at<button>(panel, ambient_swatch), [this] { open_picker(); });
    bind_button(control_at<button>(panel, "Content/List/point"), [this] { add_and_edit(0); });
    bind_button(control_at<button>(panel, "Content/List/spot"), [this] { add_and_edit(1); });
    bind_button(control_at<button>(panel, "Content/List/dir"), [this] { add_and_edit(2); });
    bind_button(control_at<button>(panel, "close"), [this] { owner().set_active(false); });

    // False when init() was reached through on_enable(), as the panel is then already active. A
    // direct call on a hidden panel shows it here, with rows and handlers ready.
    if (!panel.active_self()) {
        m_showing = true;
        panel.set_active(true);
        m_showing = false;
    }
}

void ui_add_light::rebuild_rows() {
    node& panel = owner();
    // Recorded even if no rows can be built below; otherwise update() would see a difference and
    // rebuild every frame.
    m_rows_for = light_nodes();
    if (m_light_list) {
        std::vector<node*> old;
        // The pointers are gathered first so that the loop below does not walk the child list
        // while rows are being hidden and destroyed.
        for (const auto& row : m_light_list->children()) old.push_back(row.get());
        for (node* row : old) {
            row->set_active(false);  // gone from the layout now, though destroyed only at the frame's end
            scene().destroy(row);
        }
    }
    node* row_template = part_at(panel, "light");
    if (m_light_root && m_light_list && row_template) {
        const sys* hub = sys::_instance;
        int places[3] = {0, 0, 0};  // by light type
        for (const auto& child : m_light_root->children()) {
            const light* l = child->destroy_pending() ? nullptr : child->get<light>();
            if (!l) continue;
            // Counted per type in child order: a spot, a point and another spot get places 1, 1
            // and 2. Skipped children use up no number.
            const int place = ++places[static_cast<int>(l->type) % 3];
            add_row(*row_template, *child, hub ? hub->light_display_name(l->type, place) : child->name());
        }
        // Placed now, rows first and then the list holding them, so a row can be pressed before
        // the next frame's layout pass.
        if (auto* l = m_light_list->get<layout>()) l->layout_now();
        if (node* outer = m_light_list->parent())
            if (auto* l = outer->get<layout>()) l->layout_now();
    }
}

void ui_add_light::add_row(node& row_template, const node& light_node, const std::string& label_text) {
    node* row = scene().instantiate(row_template, m_light_list);
    if (node* first = row->child(0))
        if (auto* text = first->get<label>()) text->text = label_text;
    // The row carries its light's node name, while the text on its first child shows the display
    // name.
    row->set_name(light_node.name());
    row->set_local_scale(glm::vec3(1.0f));
    row->set_local_position(glm::vec3(0.0f));
    // Activated explicitly, so the row shows even if its template is kept hidden.
    row->set_active(true);
    // The row looks its light up by name when pressed: a light deleted since finds nothing.
    bind_button(row->get<button>(), [this, name = light_node.name()] {
        // The first child with the name is taken, so light names have to be unique under the root
        // for a row to open its own light.
        if (!m_light_root) return;
        for (const auto& child : m_light_root->children()) {
            if (child->destroy_pending() || child->name() != name) continue;
            if (m_ui_light) m_ui_light->init(child->get<light>());
            owner().set_active(false);
            return;
        }
    });
}

void ui_add_light::open_picker() {
    if (!m_color_picker) return;
    color_picker* picker = m_color_picker;
    world& w = scene();
    // The slots become the ambient colour's only now that the swatch opens the picker.
    picker->on_changed = [&w](const glm::vec4& c) { w.ambient_color = c; };
    // Reactivates the list in case it was hidden while the picker was up, which brings a fresh
    // init() through on_enable(), then refreshes the swatch.
    picker->on_closed = [this] {
        owner().set_active(true);
        show_ambient(owner());
    };
    // Loaded after on_changed is replaced and before the picker appears, so it opens on the
    // current ambient colour.
    picker->set_color_silently(w.ambient_color);
    picker->owner().set_active(true);
}

void ui_add_light::add_and_edit(int template_index) {
    sys* hub = sys::_instance;
    // Checked before anything is created, so a full set stays as it is. Without a hub there is no
    // count, and the request ends in the error below.
    if (hub && hub->light_count() >= sys::max_lights) {
        scene().log().info("light list: the set holds " + std::to_string(sys::max_lights) + " lights; none added");
        if (ui_double_select* notice = hub->m_double_select) {
            notice->owner().set_active(true);
            if (notice->m_text) notice->m_text->text = hub->get_language(text_light_cap);
            // An empty action rather than none: the dialog logs an error when ok finds no action,
            // and one left from an earlier question would otherwise run.
            notice->m_Action = [] {};
        }
        return;
    }
    light* added = hub ? hub->add_light(template_index) : nullptr;
    if (!added) {
        scene().log().error("light list: no light was made from template " + std::to_string(template_index));
        return;
    }
    // Unlike a row press, this leaves the list active; its next update() finds the new light's id
    // and adds the row.
    if (m_ui_light) m_ui_light->init(added);
}

}  // namespace lumetta
