#include "camera/ui_cam.h"

#include "core/bone_angle.h"
#include "core/post_effect_table.h"
#include "core/shell_binding.h"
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

void ui_cam::remap(const reference_map& refs) {
    refs.fix(m_color_picker);
    refs.fix(m_player_cam);
    refs.fix(m_volume);
}

void ui_cam::on_enable() {
    init();
    if (!m_volume) {
        owner().scene().log().error("camera panel: no post-processing volume; the effect controls stay unbound");
        return;
    }
    bind_effects();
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
        // The camera, its override and the profile live as long as the scene: the controls read them
        // directly, every frame, so the main view's height slider, a reset or a load shows here at once.
        bind_live_slider(control_at<slider>(panel, "Content/List/height/value"), std::nullopt, [&n] { return n.local_position().y; },
                         [&n](float v) {
            glm::vec3 p = n.local_position();
            p.y = v;
            n.set_local_position(p);
        });
        bind_live_slider(control_at<slider>(panel, "Content/List/fov/value"), std::nullopt, [cam] { return cam->fov_deg; },
                         [cam](float v) { cam->fov_deg = v; });
    }
    sys* hub = sys::_instance;
    m_cam_angle = hub && hub->m_player_cam ? hub->m_player_cam->owner().get<bone_angle>() : nullptr;
    m_rot_slider = control_at<slider>(panel, "Content/List/rot/value");
    if (m_cam_angle) {
        bone_angle* angle = m_cam_angle;
        bind_live_slider(m_rot_slider, std::nullopt, [angle] { return angle->m_angle.z; },
                         [angle](float v) { angle->m_angle.z = v; });
    }
    bind_button(control_at<button>(panel, "Content/List/restart_rot/0"), [this] { set_roll(0.0f); });
    bind_button(control_at<button>(panel, "Content/List/restart_rot/90"), [this] { set_roll(90.0f); });
    bind_button(control_at<button>(panel, "Content/List/restart_rot/-90"), [this] { set_roll(-90.0f); });
    bind_button(control_at<button>(panel, "Content/List/restart_all_rot"), [this] {
        if (m_rot_slider) m_rot_slider->set_value(0.0f);
        if (m_cam_angle) m_cam_angle->m_angle = {3.81f, 0.0f, 0.0f};
    });
    bind_button(control_at<button>(panel, "close"), [this] { owner().set_active(false); });
    // Binding happens while the panel is being shown; showing it again here would be a no-op.
}

// ---- effects: each switch and slider writes straight into the live profile ----

void ui_cam::bind_effects() {
    node& panel = owner();
    post_profile& profile = m_volume->profile;
    for (const post_effect& effect : post_effects()) {
        if (!effect.present(profile)) {
            panel.scene().log().error("camera panel: the profile has no " + std::string(effect.description) +
                                      " effect; its controls stay unbound");
            continue;
        }
        bool* active = effect.active(profile);
        // The profile lives as long as the scene: the controls read it every frame, so a load shows.
        bind_live_toggle(control_at<toggle>(panel, "Content/List/" + std::string(effect.panel_row) + "/Toggle"),
                         [active] { return *active; }, [active](bool on) { *active = on; });
        for (const effect_param& param : effect.params) {
            const std::string row = "Content/List/" + std::string(param.panel_row);
            if (param.is_color()) {
                bind_color_swatch(row + "/color", param);
            } else {
                bind_live_slider(control_at<slider>(panel, row + "/value"), std::nullopt,
                                 [&profile, get = param.get] { return get(profile); },
                                 [&profile, set = param.set](float v) { set(profile, v); });
            }
        }
    }
}

void ui_cam::bind_color_swatch(const std::string& path, const effect_param& param) {
    post_profile& profile = m_volume->profile;
    image* swatch = control_at<image>(owner(), path);
    if (swatch) {
        swatch->color = param.get_color(profile);
        swatch->live_color = [&profile, get = param.get_color] { return get(profile); };
    }
    // The picker's slots are claimed when the swatch opens it, so whichever panel opened it last
    // owns them and the others can't write into each other's targets.
    color_picker* picker = m_color_picker;
    const auto get = param.get_color;
    const auto set = param.set_color;
    bind_button(control_at<button>(owner(), path), [this, &profile, get, set, swatch, picker] {
        if (!picker) return;
        picker->on_changed = [&profile, set](const glm::vec4& c) { set(profile, c); };
        picker->on_closed = [this, &profile, get, swatch] {
            owner().set_active(true);
            if (swatch) swatch->color = get(profile);
        };
        picker->set_color_silently(get(profile));
        picker->owner().set_active(true);
    });
}

}  // namespace lumetta
