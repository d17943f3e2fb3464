#include "character/ui_girl.h"

#include "core/bone_angle.h"
#include "character/girl.h"
#include "core/panel_layout.h"
#include "character/ui_bone_angle.h"
#include "core/sys.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace lumetta {

namespace {
void show(node* n) {
    if (n) n->set_active(true);
}
}  // namespace

bool ui_girl::bound_to(const girl* g) const {
    return g && m_body && m_body->m_angle && m_body->m_angle == g->body();
}

void ui_girl::init() {
    sys* hub = sys::_instance;
    girl* g = hub ? hub->m_girl : nullptr;
    if (!g) {
        scene().log().error("character panel '" + owner().path() + "': no current model to bind");
        return;
    }
    m_tried = g;
    if (bound_to(g)) return;

    if (!m_body || !m_head || !m_right_eye || !m_left_eye) {
        scene().log().error("character panel '" + owner().path() + "': an angle section is missing");
        return;
    }
    if (!g->m_head || g->m_eyes.size() < 2) {
        scene().log().error("character panel: model '" + g->owner().name() + "' lacks its head or eye overrides");
        return;
    }
    // Body first: its reference is what marks the panel as bound.
    m_body->m_angle = g->body();
    m_body->angle();
    m_head->m_angle = g->m_head;
    m_head->angle();
    m_left_eye->m_angle = g->m_eyes[1];
    m_left_eye->angle();
    m_right_eye->m_angle = g->m_eyes[0];
    m_right_eye->angle();

    node& panel = owner();
    auto missing = [&](const char* path, const char* kind) {
        scene().log().error("character panel '" + panel.path() + "': no " + kind + " at '" + path + "'");
    };
    node* name_node = panel.find("Content/List/name");
    if (label* name = name_node ? name_node->get<label>() : nullptr) name->text = hub->get_language(g->m_id);
    else missing("Content/List/name", "label");

    auto bind = [&](const char* path, std::function<void()> handler) {
        node* n = panel.find(path);
        if (!bind_button(n ? n->get<button>() : nullptr, std::move(handler))) missing(path, "button");
    };
    bind("Content/List/model", [this] { show(m_model); });
    bind("Content/List/poser", [this] { show(m_poser); });
    bind("Content/List/face", [this] { show(m_face); });
    bind("close", [this] { owner().set_active(false); });
}

void ui_girl::on_enable() {
    init();
    lay_out_lists_now(owner());
}

void ui_girl::update() {
    const sys* hub = sys::_instance;
    // A model that could not be bound is not tried again every frame.
    if (hub && hub->m_girl && hub->m_girl != m_tried && m_body && m_body->m_angle && !bound_to(hub->m_girl)) init();
}

void ui_girl::remap(const reference_map& refs) {
    refs.fix(m_poser);
    refs.fix(m_face);
    refs.fix(m_model);
    refs.fix(m_body);
    refs.fix(m_head);
    refs.fix(m_right_eye);
    refs.fix(m_left_eye);
}

}  // namespace lumetta
