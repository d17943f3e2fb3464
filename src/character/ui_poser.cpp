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
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace lumetta {

girl* ui_poser::get_girl() const { return sys::_instance ? sys::_instance->m_girl : nullptr; }

namespace {
// A row of the pose being held stands out from the others.
constexpr glm::vec4 current_row_color{0.98f, 0.62f, 0.30f, 0.35f};
}  // namespace

void ui_poser::show_pose_name() {
    node* n = owner().find("name_poser");
    label* l = n ? n->get<label>() : nullptr;
    if (!l) {
        scene().log().error("pose list '" + owner().path() + "': no label at 'name_poser'");
        return;
    }
    // The pose the model holds now, whoever chose it (a row, a load): its display name.
    l->live_text = [this] {
        const girl* g = get_girl();
        const std::string pose = g ? g->m_poser : std::string();
        return sys::_instance ? sys::_instance->display_name(pose) : pose;
    };
    l->text = l->live_text();
}

void ui_poser::on_enable() {
    init();
    show_pose_name();
    lay_out_lists_now(owner());
}

void ui_poser::update() {
    if (m_built_for && get_girl() != m_built_for) {
        init();
        lay_out_lists_now(owner());
    }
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

    m_built_for = g;
    const sys* hub = sys::_instance;
    for (auto it = g->m_posers.rbegin(); it != g->m_posers.rend(); ++it) {
        const std::string pose = *it;
        node* row = scene().instantiate(*row_template, m_list);
        node* text = row->child(0);
        if (label* l = text ? text->get<label>() : nullptr) l->text = hub ? hub->display_name(pose) : pose;
        if (image* face = row->get<image>()) {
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
    }

    node* close = panel.find("close");
    if (!bind_button(close ? close->get<button>() : nullptr, [this] { owner().set_active(false); }))
        log.error("pose list '" + panel.path() + "': no button at 'close'");
}

}  // namespace lumetta
