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

// The system fonts tried, in order, when the UI font can't be used (Debian's, then Android's).
std::vector<std::filesystem::path> system_cjk_fonts();

class ui_glyph_atlas {
public:
    // Takes the first of `font_file` and then `fallbacks` that passes the structure check; when none
    // does, the rasteriser's built-in Latin font. Each refusal is logged: a bad font never stops the UI.
    void load(engine_log& log, const std::filesystem::path& font_file,
              const std::vector<std::filesystem::path>& fallbacks = system_cjk_fonts());
    // Adds the code points of the texts below `root`; true when the atlas must be rebuilt.
    bool gather(const node& root);
    // Where bakes that passed the child-process check are remembered, so that an unchanged font
    // skips the check at the next start (it costs 10-30 ms a bake). Empty: remember nothing.
    void remember_checks_in(const std::filesystem::path& file) { m_checks_file = file; }
    // Wants a rebuild at a new pixel size too (the resolution changed).
    bool wants_size(float bake_px) const { return bake_px != m_bake_px; }
    // Rebuilds io.Fonts of the current ImGui context; the caller re-uploads the texture.
    bool rebuild(engine_log& log, float bake_px);
    ImFont* font() const { return m_font; }
    // The file the atlas is baked from; empty for the built-in font.
    const std::filesystem::path& font_file() const { return m_font_file; }
    float bake_px() const { return m_bake_px; }
    std::size_t code_point_count() const { return m_code_points.size(); }

private:
    void add_text(const std::string& utf8);
    // Moves on to the next candidate that passes the structure check; false when none is left.
    bool take_next_font(engine_log& log);
    std::vector<std::filesystem::path> m_candidates;
    std::size_t m_next_candidate = 0;
    std::filesystem::path m_font_file;
    std::vector<unsigned char> m_ttf;
    std::size_t m_ttf_hash = 0;
    std::filesystem::path m_checks_file;
    std::set<ImWchar> m_code_points;
    ImVector<ImWchar> m_ranges;  // the atlas keeps a pointer to these
    bool m_dirty = true;
    float m_bake_px = 0.0f;
    ImFont* m_font = nullptr;
};

}  // namespace lumetta
