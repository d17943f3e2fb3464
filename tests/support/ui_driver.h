// Drives a test world's interface as a user would: presses, taps and drags go through the UI event
// system in the world's input phase, the same dispatch as real input. Also builds UI nodes in code.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/ui/ui_event_system.h"

namespace lumetta {
class engine;
class node;
class world;
}  // namespace lumetta

namespace lumetta::testing {

class ui_driver {
public:
    // Installs the event system as the world's input phase.
    ui_driver(world& w, engine& e);

    ui_event_system events;

    // Press and release at the control's centre, then one frame.
    void press(const node& control);
    // Press and release at a screen point, then one frame.
    void tap(glm::vec2 p);
    void frames(int n = 1);

private:
    world& m_world;
};

// A UI node with a rect of a fixed size whose centre sits at anchor (fractions of the parent) plus
// pos (units).
node* ui_node(world& w, node* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size);
// The same with a button (and an image, so it draws and catches the pointer).
node* ui_button(world& w, node* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos,
                glm::vec2 size = {60, 60});
glm::vec2 centre_of(const node& n);

}  // namespace lumetta::testing
