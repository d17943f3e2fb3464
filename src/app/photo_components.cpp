// Scene-description kinds of the photo panels and the camera snapshot.
#include "app/component_registry.h"
#include "photo/photo_shutter.h"
#include "photo/show_cam.h"
#include "photo/ui_hd_select.h"
#include "photo/ui_photo.h"
#include "platform/scene/render_components.h"
#include "platform/ui/image.h"

namespace lumetta {

// The lambdas do not run here. The scene builder calls them once per described component, after
// the nodes of the description have been created, so a reference may name a node that is described
// later.
void register_photo_components(component_registry& r) {
    r.add<ui_hd_select>("ui_hd_select", [](ui_hd_select& s, fields& f) { f.component_ref("m_ui_photo", s.m_ui_photo); });
    r.add<ui_photo>("ui_photo", [](ui_photo& p, fields& f) {
        f.node_ref("m_root", p.m_root);
        f.node_ref("m_show_root", p.m_show_root);
        f.value("m_is_hd", p.m_is_hd);
    });
    r.add<photo_shutter>("photo_shutter", [](photo_shutter& s, fields& f) {
        f.component_ref("m_photo", s.m_photo);
        f.component_ref("m_flash", s.m_flash, false);
        f.value("m_flash_alpha", s.m_flash_alpha);
        f.value("m_flash_s", s.m_flash_s);
        f.value("m_max_wait_s", s.m_max_wait_s);
    });
    r.add<show_cam>("show_cam", [](show_cam& c, fields& f) {
        f.component_refs("m_cams", c.m_cams);
        f.value("m_size", c.m_size);
        f.value("m_filename", c.m_filename);
        f.value("m_photo", c.m_photo);
        f.value("CutRect", c.CutRect);
        // CutRect is read as x, y, width (z) and height (w), as fractions of 1. (0.25, 0.25, 0.5,
        // 0.5) ends at 0.75 on both axes and passes; x = 0.75 with a width of 0.5 ends at 1.25 and
        // is reported.
        if (c.CutRect.z <= 0.0f || c.CutRect.w <= 0.0f || c.CutRect.x < 0.0f || c.CutRect.y < 0.0f ||
            c.CutRect.x + c.CutRect.z > 1.0f || c.CutRect.y + c.CutRect.w > 1.0f)
            f.error("CutRect must lie within (0, 0, 1, 1) with a positive width and height");
    });
}

}  // namespace lumetta
