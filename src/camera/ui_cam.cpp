#include "camera/ui_cam.h"

#include "core/bone_angle.h"
#include "core/sys.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace lumetta {

namespace {
template <class T>
T* control(node& panel, const std::string& path) {
    node* n = panel.find(path);
    T* c = n ? n->get<T>() : nullptr;
    if (!c) panel.scene().log().error("camera panel: no control at '" + path + "'");
    return c;
}
}  // namespace

void ui_cam::remap(const reference_map& refs) {
    refs.fix(m_color_picker);
    refs.fix(m_player_cam);
    refs.fix(m_volume);
}

void ui_cam::on_enable() {
    init();
    if (!m_volume) return;
    post();
    bloom();
    depth();
    white();
    vignette();
}

void ui_cam::set_roll(float deg) {
    if (m_rot_slider) m_rot_slider->set_value(deg);
    if (m_cam_angle) m_cam_angle->m_angle.z = deg;
}

void ui_cam::init() {
    node& panel = owner();
    if (m_player_cam) {
        camera* cam = m_player_cam;
        node& n = cam->owner();
        bind_slider(control<slider>(panel, "Content/List/height/value"), std::nullopt, n.local_position().y, [&n](float v) {
            glm::vec3 p = n.local_position();
            p.y = v;
            n.set_local_position(p);
        });
        bind_slider(control<slider>(panel, "Content/List/fov/value"), std::nullopt, cam->fov_deg,
                    [cam](float v) { cam->fov_deg = v; });
    }
    sys* hub = sys::_instance;
    m_cam_angle = hub && hub->m_player_cam ? hub->m_player_cam->owner().get<bone_angle>() : nullptr;
    m_rot_slider = control<slider>(panel, "Content/List/rot/value");
    if (m_cam_angle) {
        bone_angle* angle = m_cam_angle;
        bind_slider(m_rot_slider, std::nullopt, angle->m_angle.z, [angle](float v) { angle->m_angle.z = v; });
    }
    bind_button(control<button>(panel, "Content/List/restart_rot/0"), [this] { set_roll(0.0f); });
    bind_button(control<button>(panel, "Content/List/restart_rot/90"), [this] { set_roll(90.0f); });
    bind_button(control<button>(panel, "Content/List/restart_rot/-90"), [this] { set_roll(-90.0f); });
    bind_button(control<button>(panel, "Content/List/restart_all_rot"), [this] {
        if (m_rot_slider) m_rot_slider->set_value(0.0f);
        if (m_cam_angle) m_cam_angle->m_angle = {3.81f, 0.0f, 0.0f};
    });
    bind_button(control<button>(panel, "close"), [this] { owner().set_active(false); });
    // Binding happens while the panel is being shown; showing it again here would be a no-op.
}

// ---- effects: each switch and slider writes straight into the live profile ----

namespace {
struct slider_binding {
    const char* path;
    float value;
    std::function<void(float)> set;
};

void bind_effect(node& panel, const char* toggle_path, bool* active, const std::vector<slider_binding>& sliders) {
    bind_toggle(control<toggle>(panel, toggle_path), *active, [active](bool on) { *active = on; });
    for (const auto& s : sliders) bind_slider(control<slider>(panel, s.path), std::nullopt, s.value, s.set);
}
}  // namespace

void ui_cam::post() {
    color_adjustments* e = m_volume->profile.get<color_adjustments>();
    if (!e) return;
    bind_effect(owner(), "Content/List/adjustments/Toggle", &e->active,
                {{"Content/List/post/value", e->post_exposure(), [e](float v) { e->set_post_exposure(v); }},
                 {"Content/List/contrast/value", e->contrast(), [e](float v) { e->set_contrast(v); }},
                 {"Content/List/saturation/value", e->saturation(), [e](float v) { e->set_saturation(v); }}});
}

void ui_cam::bloom() {
    bloom_effect* e = m_volume->profile.get<bloom_effect>();
    if (!e) return;
    bind_effect(owner(), "Content/List/bloom/Toggle", &e->active,
                {{"Content/List/threshold/value", e->threshold(), [e](float v) { e->set_threshold(v); }},
                 {"Content/List/intensity/value", e->intensity(), [e](float v) { e->set_intensity(v); }},
                 {"Content/List/scatter/value", e->scatter(), [e](float v) { e->set_scatter(v); }}});
    node* swatch_node = owner().find("Content/List/tint/color");
    image* swatch = swatch_node ? swatch_node->get<image>() : nullptr;
    if (swatch) swatch->color = e->tint();
    // The picker's slots are claimed when the swatch opens it, so whichever panel opened it last
    // owns them and the others can't write into each other's targets.
    color_picker* picker = m_color_picker;
    bind_button(swatch_node ? swatch_node->get<button>() : nullptr, [this, e, swatch, picker] {
        if (!picker) return;
        picker->on_changed = [e](const glm::vec4& c) { e->set_tint(c); };
        picker->on_closed = [this, e, swatch] {
            owner().set_active(true);
            if (swatch) swatch->color = e->tint();
        };
        picker->set_color_silently(e->tint());
        picker->owner().set_active(true);
    });
}

void ui_cam::depth() {
    depth_of_field* e = m_volume->profile.get<depth_of_field>();
    if (!e) return;
    bind_effect(owner(), "Content/List/depth/Toggle", &e->active,
                {{"Content/List/focus/value", e->focus_distance(), [e](float v) { e->set_focus_distance(v); }},
                 {"Content/List/focal/value", e->focal_length(), [e](float v) { e->set_focal_length(v); }},
                 {"Content/List/aperture/value", e->aperture(), [e](float v) { e->set_aperture(v); }}});
}

void ui_cam::white() {
    white_balance* e = m_volume->profile.get<white_balance>();
    if (!e) return;
    bind_effect(owner(), "Content/List/white/Toggle", &e->active,
                {{"Content/List/temperature/value", e->temperature(), [e](float v) { e->set_temperature(v); }},
                 {"Content/List/w_tint/value", e->tint(), [e](float v) { e->set_tint(v); }}});
}

void ui_cam::vignette() {
    vignette_effect* e = m_volume->profile.get<vignette_effect>();
    if (!e) return;
    bind_effect(owner(), "Content/List/vignette/Toggle", &e->active,
                {{"Content/List/v_intensity/value", e->intensity(), [e](float v) { e->set_intensity(v); }},
                 {"Content/List/v_smoothness/value", e->smoothness(), [e](float v) { e->set_smoothness(v); }}});
}

}  // namespace lumetta
