// Scene-description kinds of the camera panel and the bloom driver.
#include "app/component_registry.h"
#include "camera/bloom_driver.h"
#include "camera/ui_cam.h"
#include "platform/scene/render_components.h"
#include "platform/ui/color_picker.h"

namespace lumetta {

void register_camera_components(component_registry& r) {
    r.add<ui_cam>("ui_cam", [](ui_cam& c, fields& f) {
        // Only the colour picker is optional; the camera and the volume must be named in the
        // description.
        f.component_ref("m_color_picker", c.m_color_picker, false);
        f.component_ref("m_player_cam", c.m_player_cam);
        f.component_ref("m_volume", c.m_volume);
    });
    r.add<NewBehaviourScript1>("NewBehaviourScript1", [](NewBehaviourScript1& b, fields& f) {
        // Both numbers may be left out, and the driver then keeps its own defaults.
        f.value("m_intensity", b.m_intensity);
        f.value("m_threshold", b.m_threshold);
    });
}

}  // namespace lumetta
