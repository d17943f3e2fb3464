/*
 * Takes one photo each time the component is enabled, after a wait. on_enable arms the shutter and
 * notes the time and the frame count; update compares against both until a fitting frame was drawn
 * or the wait runs out, then disarms and calls the panel's capture. The flash fade runs in the
 * same update, ahead of the armed check, so it goes on after the shot.
 */
#include "photo/photo_shutter.h"

#include <algorithm>

#include "photo/ui_photo.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"

namespace lumetta {

void photo_shutter::on_enable() {
    m_armed = true;
    m_shown_at_s = scene().time_s();
    m_flash_at_s = -1.0;
    if (m_flash) m_flash->color.a = 0.0f;
    if (const engine* services = scene().services()) m_frames_at_show = services->render.frames_drawn;
}

void photo_shutter::update() {
    const double now = scene().time_s();
    if (m_flash && m_flash_at_s >= 0.0) {
        // With the defaults 0.85 and 0.2 s, 0.05 s after the shot t is 0.25 and the alpha 0.6375;
        // the clamp holds it at 0 once 0.2 s have passed.
        const float t = m_flash_s > 0.0f ? static_cast<float>((now - m_flash_at_s) / m_flash_s) : 1.0f;
        m_flash->color.a = m_flash_alpha * (1.0f - std::clamp(t, 0.0f, 1.0f));
    }
    if (!m_armed) return;

    const engine* services = scene().services();
    if (services && services->render.draws_every_frame) {
        const render_services& r = services->render;
        // The size alone is not enough: a frame counted before on_enable may match it and still
        // show the controls.
        const bool drawn = r.frames_drawn > m_frames_at_show && r.last_frame_size == services->screen.resolution();
        if (!drawn && now - m_shown_at_s < m_max_wait_s) return;
        if (!drawn) {
            const glm::ivec2 res = services->screen.resolution();
            scene().log().error("shutter '" + owner().path() + "': no frame of " + std::to_string(res.x) + "x" +
                                std::to_string(res.y) + " was drawn in time; capturing anyway");
        }
    }
    // Disarmed before the panel check, so a missing panel is logged once and not on each update.
    m_armed = false;
    if (!m_photo) {
        scene().log().error("shutter '" + owner().path() + "': no photo panel is set; nothing to capture");
        return;
    }
    m_photo->capture();
    m_flash_at_s = now;
    if (m_flash) m_flash->color.a = m_flash_alpha;
}

void photo_shutter::remap(const reference_map& refs) {
    refs.fix(m_photo);
    refs.fix(m_flash);
}

}  // namespace lumetta
