#include "character/ui_poser.h"

#include <string>

#include "character/girl.h"
#include "core/panel_layout.h"
#include "core/sys.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace lumetta {

girl* ui_poser::get_girl() const { return sys::_instance ? sys::_instance->m_girl : nullptr; }

void ui_poser::show_pose_name(const std::string& name) {
    node* n = owner().find("name_poser");
    if (label* l = n ? n->get<label>() : nullptr) l->text = name;
    else scene().log().error("pose list '" + owner().path() + "': no label at 'name_poser'");
}

void ui_poser::on_enable() {
    init();
    if (const girl* g = get_girl()) show_pose_name(g->m_poser);
    lay_out_lists_now(owner());
}

void ui_poser::init() {
    node& panel = owner();
    engine_log& log = scene().log();
    const girl* g = get_girl();
    node* row_template = panel.find("name");
    if (!m_list || !g || !row_template) {
        log.error("pose list '" + panel.path() + "': " +
                  (!m_list ? "no row container" : !g ? "no current model" : "no row template 'name'"));
        return;
    }
    // Hidden at once so the old rows neither show nor take taps during the frame they still exist.
    for (const auto& row : m_list->children()) {
        row->set_active(false);
        scene().destroy(row.get());
    }

    for (auto it = g->m_posers.rbegin(); it != g->m_posers.rend(); ++it) {
        const std::string pose = *it;
        node* row = scene().instantiate(*row_template, m_list);
        node* text = row->child(0);
        if (label* l = text ? text->get<label>() : nullptr) l->text = pose;
        row->set_name(pose);
        row->set_local_scale(glm::vec3(1.0f));
        row->set_local_position(glm::vec3(0.0f));
        row->set_active(true);
        const bool bound = bind_button(row->get<button>(), [this, pose] {
            show_pose_name(pose);
            if (girl* current = get_girl()) current->poser(pose);
        });
        if (!bound) log.error("pose list '" + panel.path() + "': the row template 'name' holds no button");
    }

    node* close = panel.find("close");
    if (!bind_button(close ? close->get<button>() : nullptr, [this] { owner().set_active(false); }))
        log.error("pose list '" + panel.path() + "': no button at 'close'");
}

}  // namespace lumetta
