// Built-in vector icons, drawn as strokes so they stay crisp at any size: an image whose icon is
// "@name" shows one of these instead of a font glyph.
#pragma once

#include <string_view>

#include <imgui.h>

namespace lumetta {

// Names: camera, model, light, backdrop, photo, save, load, debug, close, plus, minus, check, trash,
// back, next, up, down, reset, face, pose, list, move, adjust, eye.
// False (nothing drawn) for an unknown name. centre in ImGui pixels (y down), size the box side.
bool draw_vector_icon(ImDrawList& list, std::string_view name, ImVec2 centre, float size, ImU32 color);

}  // namespace lumetta
