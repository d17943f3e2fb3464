/*
 * Ties the character panel to the hub's current model: init points the four angle sections at that
 * model's overrides, writes its name and wires the buttons. It runs at each showing and from
 * update after a model change. The body section's pointer alone tells whether the panel is bound,
 * so clearing it forces a full binding. The outfit switch works apart from this, on all the hub's
 * models.
 */
#include "character/ui_girl.h"

#include "core/bone_angle.h"
#include "character/girl.h"
#include "core/panel_layout.h"
#include "character/ui_bone_angle.h"
#include "core/sys.h"
#include "platform/cloth/cloth_avatar.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/toggle.h"

namespace lumetta {

namespace {
void show(node* n) {
    if (n) n->set_active(true);
}
}  // namespace

// One active part is enough to count as dressed. The part's own flag is read, not its state in the
// hierarchy, so a hidden model does not look undressed.
bool ui_girl::outfit_shown(const girl& g) {
    const cloth_avatar* avatar = g.owner().get<cloth_avatar>();
    if (!avatar) return true;
    for (int handle : avatar->parts())
        if (const node* part = avatar->part(handle); part && part->active_self()) return true;
    return avatar->parts().empty();
}

void ui_girl::show_outfits(bool on) {
    const sys* hub = sys::_instance;
    if (!hub) return;
    for (girl* g : hub->m_girls) {
        cloth_avatar* avatar = g ? g->owner().get<cloth_avatar>() : nullptr;
        if (!avatar) continue;
        // Cloth shown again starts from the garment's shape in the pose of the moment.
        for (int handle : avatar->parts())
            if (node* part = avatar->part(handle)) part->set_active(on);
    }
}

void ui_girl::bind_outfit() {
    if (!m_outfit) return;
    // The stored setting leads, not the toggle: models are brought in line with it first, then the
    // switch is set to show it.
    show_outfits(m_outfit_on);
    bind_toggle(m_outfit, m_outfit_on, [this](bool on) {
        m_outfit_on = on;
        show_outfits(on);
    });
}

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
    // Set ahead of the checks below, so a model that fails them counts as tried and update does
    // not log the same error each frame.
    m_tried = g;
    if (bound_to(g)) return;

    // Both checks come before the first section is changed. A failure therefore leaves the
    // sections together on the former model, not split between two.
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
    // The model's eye list holds the right eye at 0 and the left at 1, hence the check for two
    // entries above.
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

    // A missing button is logged with its path, and the remaining ones are still bound.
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
    bind_outfit();
    lay_out_lists_now(owner());
}

// Follows a model change only while the body section has an override; a panel not bound yet is
// left to on_enable or the model chooser.
void ui_girl::update() {
    const sys* hub = sys::_instance;
    // A model that could not be bound is not tried again every frame.
    if (hub && hub->m_girl && hub->m_girl != m_tried && m_body && m_body->m_angle && !bound_to(hub->m_girl)) init();
    // A model dressed since (shown for the first time) takes the setting the switch shows.
    if (m_outfit && hub && hub->m_girl && outfit_shown(*hub->m_girl) != m_outfit_on) show_outfits(m_outfit_on);
}

void ui_girl::remap(const reference_map& refs) {
    refs.fix(m_poser);
    refs.fix(m_face);
    refs.fix(m_model);
    refs.fix(m_body);
    refs.fix(m_head);
    refs.fix(m_right_eye);
    refs.fix(m_left_eye);
    refs.fix(m_outfit);
}

}  // namespace lumetta
