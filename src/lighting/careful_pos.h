// The position pad: drag on its area to move a node across its parent's horizontal plane, use the
// spring-back height slider to raise or lower it, read its world position. Callers set m_target
// and show the pad; the pad's own "close" hides it.
#pragma once

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/ui/pointer_handler.h"

namespace lumetta {

class label;
class slider;

class careful_pos : public component_base<careful_pos>, public pointer_handler {
public:
    static constexpr float height_rest_value = 0.5f;

    node* m_pointer = nullptr;  // the marker, a child of the pad area
    glm::vec2 m_start_pos_v2{0.0f};
    glm::vec3 m_start_pos_v3{0.0f};
    label* m_show = nullptr;
    node* m_target = nullptr;
    float m_height = 0.0f;
    slider* m_height_slider = nullptr;
    node* m_area = nullptr;     // the drag area; the pad's own node when not set

    void start() override;
    void update() override;
    void on_enable() override { update(); }  // the readout is right from the first shown frame
    void remap(const reference_map& refs) override;

    void on_press(const pointer_event& e) override;
    void on_drag(const pointer_event& e) override;
    void on_release(const pointer_event& e) override;

    void height_down();
    void height_drag();
    void height_up();

private:
    node& area() const { return m_area ? *m_area : owner(); }
    bool to_area(glm::vec2 screen, glm::vec2& local) const;
    node* live_target() const;
    bool m_pressed_in_area = false;  // drags count only when they began on the area
};

}  // namespace lumetta
