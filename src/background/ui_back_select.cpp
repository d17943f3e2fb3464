/*
 * Builds a list of backdrops by copying a template row for each entry, once, at the first
 * enabling. A row's node name doubles as the backdrop's key: a tap passes it to the hub, while the
 * label carries only the display text. Without a hub the rows are still built, with plain names as
 * labels, and taps do nothing.
 */
#include "background/ui_back_select.h"

#include "core/shell_binding.h"
#include "core/sys.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"

namespace lumetta {

void ui_back_select::on_enable() {
    if (m_built) return;
    m_built = true;
    init();
    // Lays the new rows out at once, within the same call that created them.
    if (m_list)
        if (auto* l = m_list->get<layout>()) l->layout_now();
}

void ui_back_select::init() {
    sys* hub = sys::_instance;
    add_sub("back0", hub ? hub->get_language(10043) : "null");
    if (m_root)
        for (const auto& child : m_root->children())
            add_sub(child->name(), hub ? hub->display_name(child->name()) : child->name());
    bind_button(control_at<button>(owner(), "close"), [this] { owner().set_active(false); });
}

void ui_back_select::add_sub(const std::string& name, const std::string& label_text) {
    if (!m_list) {
        scene().log().error("backdrop catalogue '" + owner().path() + "': no list for '" + name + "'");
        return;
    }
    node* row_template = part_at(owner(), "name");
    if (!row_template) return;
    node* row = scene().instantiate(*row_template, m_list);
    if (node* first = row->child(0))
        if (auto* text = first->get<label>()) text->text = label_text;
    row->set_local_scale(glm::vec3(1.0f));
    row->set_local_position(glm::vec3(0.0f));
    // Must stay the backdrop's own name, since the listener reads it at the moment of the tap.
    row->set_name(name);
    row->set_active(true);
    if (auto* b = row->get<button>()) {
        b->add_listener([row] {
            if (sys::_instance) sys::_instance->show_back(row->name());
        });
    }
}

}  // namespace lumetta
