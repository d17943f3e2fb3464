// The font atlas of the UI: Latin and punctuation always, plus every other code point the UI's
// texts use, gathered from the tree (hidden panels included, so showing one costs nothing) and
// rebuilt only when a text brings new ones. The CJK font holds thousands of glyphs; baking only
// the used ones keeps start-up fast and the texture small.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

namespace lumetta {

class engine_log;
class node;

class ui_glyph_atlas {
public:
    bool load(engine_log& log, const std::filesystem::path& font_file);
    // Adds the code points of the texts below `root`; true when the atlas must be rebuilt.
    bool gather(const node& root);
    // Wants a rebuild at a new pixel size too (the resolution changed).
    bool wants_size(float bake_px) const { return bake_px != m_bake_px; }
    // Rebuilds io.Fonts of the current ImGui context; the caller re-uploads the texture.
    bool rebuild(engine_log& log, float bake_px);
    ImFont* font() const { return m_font; }
    float bake_px() const { return m_bake_px; }
    std::size_t code_point_count() const { return m_code_points.size(); }

private:
    void add_text(const std::string& utf8);
    std::vector<unsigned char> m_ttf;
    std::set<ImWchar> m_code_points;
    ImVector<ImWchar> m_ranges;  // the atlas keeps a pointer to these
    bool m_dirty = true;
    float m_bake_px = 0.0f;
    ImFont* m_font = nullptr;
};

}  // namespace lumetta
