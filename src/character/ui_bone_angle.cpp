#include "character/ui_bone_angle.h"

#include <optional>

#include "core/bone_angle.h"
#include "core/shell_binding.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace lumetta {

namespace {
bone_angle* override_on(const world& w, std::uint64_t node_id) {
    node* n = node_id ? w.find_node(node_id) : nullptr;
    return n && !n->destroy_pending() ? n->get<bone_angle>() : nullptr;
}
}  // namespace

void ui_bone_angle::angle() {
    // The override bound last may have gone with its node since (a light deleted while this
    // section was hidden); the pointer is then stale and must not be read.
    if (m_angle && m_angle == m_bound && override_on(scene(), m_bound_node) != m_angle) m_angle = nullptr;
    if (!m_angle) return;
    m_bound = m_angle;
    m_bound_node = m_angle->owner().id();
    const std::uint64_t id = m_bound_node;
    world& w = scene();

    // The switch is optional: the light editor's section has none.
    if (owner().find("on/Toggle")) {
        bind_live_toggle(
            control_at<toggle>(owner(), "on/Toggle"),
            [&w, id] {
                const bone_angle* a = override_on(w, id);
                return a && a->enabled();
            },
            [&w, id](bool is_on) {
                if (bone_angle* target = override_on(w, id)) target->set_enabled(is_on);
            });
    }

    const char* axes[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        slider* s = control_at<slider>(owner(), axes[axis]);
        if (!s) continue;
        // The range is the section's layout; only the value comes from the override, which a reset,
        // a load or the switch may change under the section: it shows the override as it is now.
        bind_live_slider(
            s, std::nullopt,
            [&w, id, axis] {
                const bone_angle* a = override_on(w, id);
                return a ? a->m_angle[axis] : 0.0f;
            },
            [&w, id, axis](float value) {
                if (bone_angle* target = override_on(w, id)) target->m_angle[axis] = value;
            });
    }
}

void ui_bone_angle::remap(const reference_map& refs) { refs.fix(m_angle); }

}  // namespace lumetta
