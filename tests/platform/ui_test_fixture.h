// A bare world with engine services, a UI root at a chosen resolution and the UI event system
// delivering in the world's input phase: the smallest place where widgets behave as in the studio.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_root.h"

namespace lumetta::testing {

struct ui_fixture {
    explicit ui_fixture(glm::ivec2 resolution = {800, 600}) {
        log.set_echo_to_stderr(false);
        services.screen.set_native_size(resolution);
        w.set_services(&services);
        ui = w.create_node("ui");
        ui->add_component<ui_root>();
        w.set_input_phase([this] { events.deliver(); });
    }

    // A child with a fixed-size rect placed by its centre, in units from the parent's bottom left.
    node* box(node* parent, const std::string& name, glm::vec2 centre, glm::vec2 size) {
        node* n = parent->create_child(name);
        n->add_component<rect>().place({0.0f, 0.0f}, centre, size);
        return n;
    }
    // A full-screen panel under the UI root with a background that swallows the pointer.
    node* panel(const std::string& name) {
        node* n = ui->create_child(name);
        n->add_component<rect>().stretch();
        n->add_component<image>().color = {0, 0, 0, 0.5f};
        return n;
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) w.step(1.0f / 60.0f);
    }
    void tap(glm::vec2 p) {
        events.pointer_down(p);
        events.pointer_up(p);
        frame();
    }
    void drag(glm::vec2 from, glm::vec2 to, int steps = 5) {
        events.pointer_down(from);
        frame();
        for (int i = 1; i <= steps; ++i) {
            events.pointer_move(from + (to - from) * (static_cast<float>(i) / steps));
            frame();
        }
        events.pointer_up(to);
        frame();
    }

    engine_log log;
    engine services{log};
    world w{log};
    node* ui = nullptr;
    ui_event_system events{w, services};
};

}  // namespace lumetta::testing
