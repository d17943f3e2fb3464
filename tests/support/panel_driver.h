// Puts the shipped panel layouts (assets/scene/ui/*.json) into a studio_fixture and works their
// controls as a finger would: through the UI event system, a frame per step.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ui_event_system.h"
#include "support/studio_fixture.h"

namespace lumetta::testing {

class panel_driver {
public:
    explicit panel_driver(studio_fixture& s);

    // Builds assets/scene/ui/<file>.json under the fixture's UI root; fails the test on errors.
    void add(const std::string& file);
    node* at(const std::string& path) const;  // below the UI root
    template <class T>
    T* get(const std::string& path) const {
        node* n = at(path);
        return n ? n->get<T>() : nullptr;
    }
    void show(const std::string& panel);
    // A press and release at the centre of the control at path (below the UI root).
    void press(const std::string& path);
    // Drags the slider's knob to the value, as a finger would, then lets go.
    void slide(const std::string& path, float value);
    void drag(glm::vec2 from, glm::vec2 to, int steps = 5);

    ui_event_system& events() { return *m_events; }

private:
    studio_fixture& m_s;
    std::unique_ptr<ui_event_system> m_events;
};

}  // namespace lumetta::testing
