// Draws the widget tree of a world over the 3D image already in a framebuffer, with Dear ImGui's
// draw lists at the current resolution. The font atlas holds only the code points the UI's texts
// use (Latin always) and is rebuilt when new ones appear, so start-up stays fast even though the
// font covers thousands of hanzi. Needs a current GL context for its whole life.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>

namespace lumetta {

class engine_log;
class world;

class ui_renderer {
public:
    // Null with the reason logged when the GL back end won't start. A font that can't be used is
    // logged and replaced (a system font, then the built-in Latin one).
    // `font_checks` remembers which font bakes passed their check (see ui_glyph_atlas).
    static std::unique_ptr<ui_renderer> create(engine_log& log, const std::filesystem::path& font_file,
                                               const std::filesystem::path& font_checks = {});
    ~ui_renderer();
    ui_renderer(const ui_renderer&) = delete;
    ui_renderer& operator=(const ui_renderer&) = delete;

    // Every active UI root of the world, into target_fbo (0: the default framebuffer).
    void draw(world& w, glm::ivec2 resolution, unsigned int target_fbo);
    // How wide the text is drawn at `size` (any unit: the width comes back in it). A character the
    // font atlas holds no glyph for yet (just typed, baked at the next draw) counts as the font's
    // usual width for its kind: half an em for ASCII, an em for wider (the CJK font's advance).
    float text_width(std::string_view utf8, float size) const;

private:
    ui_renderer();
    struct impl;
    std::unique_ptr<impl> m_impl;
};

}  // namespace lumetta
