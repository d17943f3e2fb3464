#include "background/fine_placement.h"

#include <optional>

#include "core/shell_binding.h"
#include "platform/scene/node.h"
#include "platform/ui/binding.h"
#include "platform/ui/slider.h"

namespace lumetta {

void ui_modify::on_enable() {
    if (m_bound || !m_target) return;
    m_bound = true;
    node* target = m_target;
    const bool angles = m_angle;
    // The target is a scene node that lives as long as the scene (a rig, a root): the sliders may
    // read it directly. They follow it, so a walk or a record load shows at once.
    const char* names[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        if (m_axes.find(names[i][0]) == std::string::npos) continue;
        auto read = [target, angles, i] { return (angles ? target->local_euler_deg() : target->local_position())[i]; };
        bind_live_slider(control_at<slider>(owner(), names[i]), std::nullopt, read, [target, angles, i](float v) {
            glm::vec3 value = angles ? target->local_euler_deg() : target->local_position();
            value[i] = v;
            if (angles) target->set_local_euler_deg(value);
            else target->set_local_position(value);
        });
    }
}

}  // namespace lumetta
