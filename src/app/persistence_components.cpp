// Scene-description kinds of the save panel.
#include <cctype>

#include "app/component_registry.h"
#include "core/ui_cam_rot.h"
#include "persistence/ui_save.h"

namespace lumetta {

void register_persistence_components(component_registry& r) {
    r.add<ui_save>("ui_save", [](ui_save& s, fields& f) {
        f.node_ref("m_lights", s.m_lights);
        f.node_ref("m_back", s.m_back);
        f.component_ref("m_ui_cam_rot", s.m_ui_cam_rot);
        // The loop below trims trailing whitespace, so "ab", a space and a newline become "ab".
        // The empty check guards back(), and the cast keeps std::isspace defined for bytes above
        // 127.
        f.resource_text("m_temp", s.m_temp);
        while (!s.m_temp.empty() && std::isspace(static_cast<unsigned char>(s.m_temp.back()))) s.m_temp.pop_back();
        f.node_ref("m_save_list", s.m_save_list, false);
    });
}

}  // namespace lumetta
