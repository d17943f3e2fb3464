// The look of the studio's controls: one accent colour, dark translucent surfaces, white text.
// Colours are ImGui's packed ABGR (IM_COL32).
#pragma once

#include <imgui.h>

namespace lumetta::ui_theme {

inline constexpr ImU32 accent = IM_COL32(64, 150, 255, 255);
inline constexpr ImU32 accent_soft = IM_COL32(64, 150, 255, 90);
inline constexpr ImU32 track_off = IM_COL32(255, 255, 255, 56);
inline constexpr ImU32 knob = IM_COL32(250, 250, 252, 255);
inline constexpr ImU32 shadow = IM_COL32(0, 0, 0, 70);
inline constexpr ImU32 surface = IM_COL32(22, 24, 30, 205);
inline constexpr ImU32 field = IM_COL32(255, 255, 255, 22);
inline constexpr ImU32 field_line = IM_COL32(255, 255, 255, 60);
inline constexpr ImU32 press_overlay = IM_COL32(255, 255, 255, 40);
inline constexpr ImU32 button_fill = IM_COL32(255, 255, 255, 26);
inline constexpr ImU32 text_dim = IM_COL32(255, 255, 255, 110);

// Sizes in UI units (600 make the screen's height).
inline constexpr float track_units = 6.0f;
inline constexpr float field_radius_units = 10.0f;

}  // namespace lumetta::ui_theme
