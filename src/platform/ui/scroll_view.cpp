#include "platform/ui/scroll_view.h"

#include <algorithm>

#include "platform/scene/node.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect.h"

namespace lumetta {

node* scroll_view::content_node() const {
    if (content) return content;
    return owner().child_count() ? owner().child(0) : nullptr;
}

float scroll_view::max_scroll_units() const {
    node* c = content_node();
    if (!c) return 0.0f;
    const rect* r = c->get<rect>();
    const float content_h = r ? r->size().y : ui_area_units(*c).h;
    return std::max(0.0f, content_h - ui_area_units(owner()).h);
}

void scroll_view::apply() {
    node* c = content_node();
    if (!c) return;
    rect* r = c->get<rect>();
    if (!r) return;  // content that fills the view has nothing to scroll
    // Full width first, so the rows are laid out at the width they will show at.
    r->anchor_min.x = 0.0f;
    r->anchor_max.x = 1.0f;
    r->offset_min.x = r->offset_max.x = 0.0f;
    if (layout* l = c->get<layout>()) l->layout_now();
    const float content_h = r->size().y;
    scroll_units = std::clamp(scroll_units, 0.0f, max_scroll_units());
    // Top edge at the view's top, moved up by the scroll.
    r->anchor_min.y = r->anchor_max.y = 1.0f;
    r->offset_min.y = scroll_units - content_h;
    r->offset_max.y = scroll_units;
}

void scroll_view::on_press(const pointer_event&) { m_press_scroll = scroll_units; }

void scroll_view::on_drag(const pointer_event& e) {
    const float scale = ui_scale(owner());
    // Content follows the finger: dragging up shows what lies further down.
    scroll_units = m_press_scroll + (e.position.y - e.press_position.y) / scale;
    apply();
}

bool scroll_into_view(node& control) {
    node* parent = control.parent();
    scroll_view* view = parent ? parent->get_in_parents<scroll_view>() : nullptr;
    if (!view) return true;
    view->apply();
    const rect_area frame = ui_area_units(view->owner());
    const rect_area target = ui_area_units(control);
    constexpr float margin = 6.0f;
    if (target.y < frame.y) view->scroll_units += frame.y - target.y + margin;
    else if (target.y + target.h > frame.y + frame.h) view->scroll_units -= target.y + target.h - (frame.y + frame.h) + margin;
    view->apply();
    const rect_area now = ui_area_units(control);
    return now.y >= frame.y - 0.5f && now.y + now.h <= frame.y + frame.h + 0.5f;
}

}  // namespace lumetta
