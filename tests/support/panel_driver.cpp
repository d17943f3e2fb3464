/*
 * Loads panel layouts into a studio fixture and operates their controls with synthetic pointer
 * events. Each gesture is a pointer down, optional moves and an up, with frames run in between so
 * that the world's input phase delivers the events. Controls are looked up by path, so their panel
 * has to be added first, and shown if it is inactive.
 */
#include "support/panel_driver.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/scene_builder.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_root.h"

namespace lumetta::testing {

panel_driver::panel_driver(studio_fixture& s) : m_s(s) {
    s.services.folders.assets = std::filesystem::path(LUMETTA_SOURCE_DIR) / "assets";
    s.services.resources = resources(s.services.folders.assets);
    if (!s.ui_root->get<ui_root>()) s.ui_root->add_component<ui_root>();
    m_events = std::make_unique<ui_event_system>(*s.w, s.services);
    // The callback captures this, so the driver must stay at the same address and outlive the
    // frames run on this world.
    s.w->set_input_phase([this] { m_events->deliver(); });
}

void panel_driver::add(const std::string& file) {
    const auto path = m_s.services.folders.assets / "scene" / "ui" / (file + ".json");
    std::ifstream in(path);
    // A failed ASSERT returns from this method only; the calling test carries on unless it checks
    // for the failure.
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    auto r = build_nodes_into(*m_s.w, m_s.services, text.str(), m_s.ui_root, m_s.studio, file);
    std::string all;
    for (const auto& e : r.errors) all += e + "\n";
    ASSERT_TRUE(r.ok) << all;
    m_s.frames(1);
}

node* panel_driver::at(const std::string& path) const { return m_s.ui_root->find(path); }

void panel_driver::show(const std::string& panel) {
    node* n = at(panel);
    ASSERT_NE(n, nullptr) << panel;
    n->set_active(true);
    m_s.frames(1);
}

void panel_driver::press(const std::string& path) {
    node* n = at(path);
    ASSERT_NE(n, nullptr) << path;
    ASSERT_TRUE(n->active_in_hierarchy()) << path << " is hidden";
    scroll_into_view(*n);
    // Measured after scrolling, which can move the control on screen.
    const glm::vec2 c = ui_area_screen(*n).center();
    ASSERT_EQ(m_events->describe_cover(*n, c), "") << path;
    m_events->pointer_down(c);
    m_s.frames(1);
    m_events->pointer_up(c);
    m_s.frames(2);  // what the click showed starts in the next frame
}

void panel_driver::slide(const std::string& path, float value) {
    slider* s = get<slider>(path);
    ASSERT_NE(s, nullptr) << path;
    scroll_into_view(s->owner());
    // Both ends are fixed before the pointer goes down, so the knob's own movement does not shift
    // the target.
    const glm::vec2 from = s->knob_screen_position();
    const glm::vec2 to = s->screen_position_of(value);
    m_events->pointer_down(from);
    m_s.frames(1);
    for (int i = 1; i <= 4; ++i) {
        m_events->pointer_move(from + (to - from) * (static_cast<float>(i) / 4.0f));
        m_s.frames(1);
    }
    m_events->pointer_up(to);
    m_s.frames(1);
}

// With 5 steps a drag from x = 0 to 100 visits 20, 40, 60, 80 and 100. With 0 steps there are no
// moves and the release alone happens at the end point.
void panel_driver::drag(glm::vec2 from, glm::vec2 to, int steps) {
    m_events->pointer_down(from);
    m_s.frames(1);
    for (int i = 1; i <= steps; ++i) {
        m_events->pointer_move(from + (to - from) * (static_cast<float>(i) / steps));
        m_s.frames(1);
    }
    m_events->pointer_up(to);
    m_s.frames(1);
}

}  // namespace lumetta::testing
