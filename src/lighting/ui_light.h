// The light editor: one panel that edits whichever light it was last opened on (intensity, colour,
// shadows, position, angles, range, spot cone) and deletes it. Every control writes straight into
// the live light. The light may vanish under the editor (deleted, or the scene reloaded); from then
// on nothing writes anywhere and the shown editor closes itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scene/component.h"

namespace lumetta {

class careful_pos;
class color_picker;
class light;

class ui_light : public component_base<ui_light> {
public:
    // Language-table numbers of the light names the editor shows.
    static constexpr std::int32_t text_point = 10057;
    static constexpr std::int32_t text_spot = 10058;
    static constexpr std::int32_t text_directional = 10059;

    color_picker* m_color_picker = nullptr;
    careful_pos* m_careful_pos = nullptr;
    // The light bound by the last init. It may have been destroyed since: read it through
    // live_light(), never directly.
    light* m_light = nullptr;

    // Binds every control to the light and shows the panel; without a light it only forgets the
    // previous one and stays as it is.
    void init(light* l);
    // The colour swatch ("color"): opens the picker on the light's colour, a dialog over the
    // editor, which stays shown behind it.
    void click(const std::string& value);
    light* live_light() const;

    void update() override;  // closes the editor once its light is gone
    void remap(const reference_map& refs) override;

private:
    void bind_position();
    void bind_angle(node& light_node, bool shown);
    void close_over_dead_light();
    std::uint64_t m_light_node = 0;  // the id of the light's node at init
};

}  // namespace lumetta
