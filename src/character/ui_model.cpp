/*
 * Lets the user pick a model by button and marks the current one. A tap goes to the hub first and
 * then makes the character panel bind itself again, while late_update repaints the buttons from
 * the hub's state, so a model switched elsewhere is marked too.
 */
#include "character/ui_model.h"

#include "character/girl.h"
#include "core/panel_layout.h"
#include "character/ui_bone_angle.h"
#include "character/ui_girl.h"
#include "core/shell_binding.h"
#include "core/sys.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace lumetta {

namespace {
// The current model's button is lit and ticked.
const glm::vec4 idle_color{1.0f, 1.0f, 1.0f, 0.08f};
const glm::vec4 current_color{0.98f, 0.62f, 0.30f, 0.32f};
const char* const tick = "\xE2\x9C\x93";  // ✓
}  // namespace

void ui_model::on_enable() {
    lay_out_lists_now(owner());
    // The layout is redone at each showing, but the buttons are bound once.
    if (m_bound) return;
    m_bound = true;
    node& panel = owner();
    bind_button(control_at<button>(panel, "close"), [this] { owner().set_active(false); });
    for (const std::string& name : m_models)
        bind_button(control_at<button>(panel, "Content/List/" + name), [this, name] { model(name); });
}

void ui_model::model(const std::string& name) {
    sys* hub = sys::_instance;
    if (!hub) {
        scene().log().error("model choice: no hub to choose '" + name + "' with");
        return;
    }
    // The hub must switch first, because the panel's init reads the current model from it.
    hub->set_model(name);
    if (!m_ui_girl) {
        scene().log().error("model choice panel '" + owner().path() + "': no character panel to rebind");
        return;
    }
    // Without this, choosing the model already bound would make init return early.
    if (m_ui_girl->m_body) m_ui_girl->m_body->m_angle = nullptr;
    m_ui_girl->init();
}

void ui_model::late_update() {
    const sys* hub = sys::_instance;
    // Buttons are matched by the model's node name, so entries in m_models must equal it. With no
    // model the name is empty and no named button is lit.
    const std::string current = hub && hub->m_girl ? hub->m_girl->owner().name() : std::string{};
    for (const std::string& name : m_models) {
        node* n = owner().find("Content/List/" + name);
        if (!n) continue;
        if (image* back = n->get<image>()) back->color = name == current ? current_color : idle_color;
        node* icon = n->find("icon");
        if (image* mark = icon ? icon->get<image>() : nullptr) mark->icon = name == current ? tick : "";
    }
}

void ui_model::remap(const reference_map& refs) { refs.fix(m_ui_girl); }

}  // namespace lumetta
