/*
 * Turns simulated pointer input into world frames and builds the nodes it can be aimed at. A press
 * becomes a tap at the control's centre, and the frame that follows delivers it through the input
 * phase.
 */
#include "support/ui_driver.h"

#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect.h"

namespace lumetta::testing {

ui_driver::ui_driver(world& w, engine& e) : events(w, e), m_world(w) {
    // The callback captures this, so the driver must stay alive and in place while the world is
    // stepped.
    w.set_input_phase([this] { events.deliver(); });
}

void ui_driver::frames(int n) {
    for (int i = 0; i < n; ++i) m_world.step(1.0f / 60.0f);
}

void ui_driver::press(const node& control) { tap(centre_of(control)); }

void ui_driver::tap(glm::vec2 p) {
    events.pointer_down(p);
    events.pointer_up(p);
    frames(1);
}

node* ui_node(world& w, node* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    node* n = w.create_node(name, parent);
    n->add_component<rect>().place(anchor, pos, size);
    return n;
}

node* ui_button(world& w, node* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    node* n = ui_node(w, parent, name, anchor, pos, size);
    n->add_component<image>();
    n->add_component<button>();
    return n;
}

glm::vec2 centre_of(const node& n) { return ui_area_screen(n).center(); }

}  // namespace lumetta::testing
