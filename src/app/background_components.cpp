// Scene-description kinds of the background panel, its catalogue and the fine placement sliders.
#include "app/component_registry.h"
#include "background/fine_placement.h"
#include "background/ui_back.h"
#include "background/ui_back_select.h"
#include "lighting/careful_pos.h"

namespace lumetta {

void register_background_components(component_registry& r) {
    r.add<ui_back>("ui_back", [](ui_back& b, fields& f) {
        f.node_ref("m_back", b.m_back);
        // The false makes a reference optional: a description may leave out the catalogue and the
        // sliders, but not m_back.
        f.component_ref("m_select", b.m_select, false);
        f.component_ref("m_careful_pos", b.m_careful_pos, false);
    });
    r.add<ui_back_select>("ui_back_select", [](ui_back_select& s, fields& f) {
        f.node_ref("m_list", s.m_list);
        f.node_ref("m_root", s.m_root);
    });
    r.add<ui_modify>("ui_modify", [](ui_modify& m, fields& f) {
        f.node_ref("m_target", m.m_target);
        // A key left out keeps the value the component was built with, so only the target has to
        // be given.
        f.value("m_angle", m.m_angle);
        f.value("m_axes", m.m_axes);
    });
}

}  // namespace lumetta
