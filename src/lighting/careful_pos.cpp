#include "lighting/careful_pos.h"

#include <algorithm>

#include "core/shell_binding.h"
#include "core/text_forms.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"

namespace lumetta {

namespace {
// The height slider forwards its own press, drag and release to the pad.
class height_jog : public component_base<height_jog>, public pointer_handler {
public:
    careful_pos* pad = nullptr;
    void on_press(const pointer_event&) override {
        if (pad) pad->height_down();
    }
    void on_drag(const pointer_event&) override {
        if (pad) pad->height_drag();
    }
    void on_release(const pointer_event&) override {
        if (pad) pad->height_up();
    }
};
}  // namespace

void careful_pos::remap(const reference_map& refs) {
    refs.fix(m_pointer);
    refs.fix(m_show);
    refs.fix(m_target);
    refs.fix(m_height_slider);
    refs.fix(m_area);
}

void careful_pos::start() {
    bind_button(control_at<button>(owner(), "close"), [this] { owner().set_active(false); });
    if (m_height_slider) {
        m_height_slider->set_value_silently(height_rest_value);
        // Runs after the slider's own handler on each event, so it sees the value that event made.
        m_height_slider->owner().add_component<height_jog>().pad = this;
    }
}

// A target may be destroyed under the pad (a deleted light, a reloaded scene), or taken out of the
// scene and kept hidden for the edit history; it then moves nothing.
node* careful_pos::live_target() const {
    return scene().is_live(m_target) && !m_target->destroy_pending() && m_target->active_in_hierarchy() ? m_target
                                                                                                       : nullptr;
}

bool careful_pos::to_area(glm::vec2 screen, glm::vec2& local) const {
    const rect* r = area().get<rect>();
    if (!r) return false;
    local = r->screen_to_local(screen);
    return true;
}

void careful_pos::on_press(const pointer_event& e) {
    const rect* r = area().get<rect>();
    m_pressed_in_area = r && r->contains(e.position);
    node* target = live_target();
    if (!target || !m_pressed_in_area) return;
    glm::vec2 p;
    if (!to_area(e.position, p)) return;
    m_start_pos_v2 = p;
    m_start_pos_v3 = target->local_position();
}

void careful_pos::on_drag(const pointer_event& e) {
    node* target = live_target();
    if (!target || !m_pressed_in_area) return;
    glm::vec2 p;
    if (!to_area(e.position, p)) return;
    const rect_area a = ui_area_units(area());
    // Local coordinates are relative to the pivot; the pad's rectangle in those coordinates:
    const rect* r = area().get<rect>();
    const glm::vec2 lo = -r->pivot * a.size(), hi = lo + a.size();
    p.x = std::max(p.x, lo.x);
    p.y = std::max(p.y, lo.y);
    p.x = std::min(p.x, hi.x);
    p.y = std::min(p.y, hi.y);
    if (m_pointer) m_pointer->set_local_position({p.x, p.y, 0.0f});
    const glm::vec3 now = target->local_position();
    const float w = std::max(a.w, 1e-6f), h = std::max(a.h, 1e-6f);
    target->set_local_position({m_start_pos_v3.x - (p.x - m_start_pos_v2.x) / w, now.y,
                                m_start_pos_v3.z - (p.y - m_start_pos_v2.y) / h});
}

void careful_pos::on_release(const pointer_event&) {
    if (!m_pressed_in_area) return;
    m_pressed_in_area = false;
    if (m_pointer) m_pointer->set_local_position(glm::vec3(0.0f));
}

void careful_pos::height_down() {
    node* target = live_target();
    if (!target || !m_height_slider) return;
    m_height = m_height_slider->value();
    m_start_pos_v3 = target->local_position();
}

void careful_pos::height_drag() {
    node* target = live_target();
    if (!target || !m_height_slider) return;
    const glm::vec3 now = target->local_position();
    target->set_local_position({now.x, m_start_pos_v3.y - (m_height_slider->value() - m_height), now.z});
}

void careful_pos::height_up() {
    // The reset is silent, so it can't run height_drag and undo the move.
    if (m_height_slider) m_height_slider->set_value_silently(height_rest_value);
}

void careful_pos::update() {
    node* target = live_target();
    if (target && m_show) m_show->text = format_vec3(target->world_position());
}

}  // namespace lumetta
