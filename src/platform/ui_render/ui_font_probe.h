// Checks a TrueType font before Dear ImGui's rasteriser sees it: the rasteriser trusts every offset
// in the file, so a damaged font asserts or crashes inside it and takes the program along. Both
// checks answer "" when the font is fit, else why it is not.
#pragma once

#include <string>
#include <vector>

#include <imgui.h>

namespace lumetta {

// Cheap and safe on any bytes: the sfnt (or collection) header, the table directory inside the file,
// the tables the rasteriser reads present, in bounds and consistent with each other.
std::string font_structure_fault(const std::vector<unsigned char>& ttf);

// Bakes exactly the atlas about to be built (same ranges, size and config) in a child process:
// whatever the structure check cannot see (a broken outline, a bad cmap subtable) ends the child,
// not the studio. Skipped where there is no fork (the browser).
std::string font_bake_fault(const std::vector<unsigned char>& ttf, const ImWchar* ranges, float bake_px,
                            const ImFontConfig& config);

}  // namespace lumetta
