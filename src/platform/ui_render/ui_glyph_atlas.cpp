#include "platform/ui_render/ui_glyph_atlas.h"

#include <fstream>
#include <iterator>

#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/text_entry.h"

namespace lumetta {

bool ui_glyph_atlas::load(engine_log& log, const std::filesystem::path& font_file) {
    std::ifstream in(font_file, std::ios::binary);
    if (!in) {
        log.error("UI font " + font_file.string() + " cannot be read");
        return false;
    }
    m_ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (m_ttf.size() < 12) {
        log.error("UI font " + font_file.string() + " is not a font file");
        return false;
    }
    // Always there: printable ASCII, Latin-1, and the symbols the widgets draw themselves.
    for (ImWchar c = 0x20; c < 0x7F; ++c) m_code_points.insert(c);
    for (ImWchar c = 0xA0; c <= 0xFF; ++c) m_code_points.insert(c);
    add_text("\xE2\x9C\x95\xE2\x80\xA6");  // ✕ …
    return true;
}

void ui_glyph_atlas::add_text(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        unsigned cp = 0;
        std::size_t len = 1;
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, len = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, len = 4;
        else {
            ++i;
            continue;
        }
        if (i + len > s.size()) break;
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += len;
        // ImWchar is 16 bits in this build: the font has nothing beyond the BMP anyway.
        if (cp < 0x20 || cp > 0xFFFF) continue;
        if (m_code_points.insert(static_cast<ImWchar>(cp)).second) m_dirty = true;
    }
}

bool ui_glyph_atlas::gather(const node& root) {
    std::vector<label*> labels;
    root.get_all_in_children(labels, true);
    for (const label* l : labels) add_text(l->text);
    std::vector<image*> images;
    root.get_all_in_children(images, true);
    for (const image* i : images)
        if (i->icon.empty() || i->icon[0] != '@') add_text(i->icon);
    std::vector<text_entry*> entries;
    root.get_all_in_children(entries, true);
    for (const text_entry* e : entries) {
        add_text(e->placeholder);
        add_text(e->text());
    }
    return m_dirty;
}

bool ui_glyph_atlas::rebuild(engine_log& log, float bake_px) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontGlyphRangesBuilder builder;
    for (ImWchar c : m_code_points) builder.AddChar(c);
    m_ranges.clear();
    builder.BuildRanges(&m_ranges);
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes stay ours across rebuilds
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    m_font = io.Fonts->AddFontFromMemoryTTF(m_ttf.data(), static_cast<int>(m_ttf.size()), bake_px, &config, m_ranges.Data);
    if (!m_font || !io.Fonts->Build()) {
        log.error("UI font atlas could not be built at " + std::to_string(bake_px) + " px");
        m_font = nullptr;
        return false;
    }
    m_bake_px = bake_px;
    m_dirty = false;
    return true;
}

}  // namespace lumetta
