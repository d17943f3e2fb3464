/*
 * Keeps a growing set of code points and bakes them from the first font that survives both checks.
 * load() picks a font by structure and seeds the set, gather() adds what the tree's texts use, and
 * rebuild() bakes the set, moving on to the next candidate whenever the child check or the real
 * build fails. An empty m_ttf stands for the built-in font throughout. m_dirty ties gather() to
 * rebuild(): a new code point sets it and only a successful bake clears it.
 */
#include "platform/ui_render/ui_glyph_atlas.h"

#include <functional>
#include <string_view>
#include <system_error>
#include <utility>

#include <fstream>
#include <iterator>

#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/text_entry.h"
#include "platform/ui_render/ui_font_probe.h"

namespace lumetta {

std::vector<std::filesystem::path> system_cjk_fonts() {
    return {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
            "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "/system/fonts/NotoSansCJK-Regular.ttc",
            "/system/fonts/DroidSansFallback.ttf"};
}

void ui_glyph_atlas::load(engine_log& log, const std::filesystem::path& font_file,
                          const std::vector<std::filesystem::path>& fallbacks) {
    m_candidates = {font_file};
    m_candidates.insert(m_candidates.end(), fallbacks.begin(), fallbacks.end());
    m_next_candidate = 0;
    take_next_font(log);
    // Always there: printable ASCII, Latin-1, and the symbols the widgets draw themselves.
    for (ImWchar c = 0x20; c < 0x7F; ++c) m_code_points.insert(c);
    for (ImWchar c = 0xA0; c <= 0xFF; ++c) m_code_points.insert(c);
    add_text("\xE2\x9C\x95\xE2\x80\xA6");  // ✕ …
}

bool ui_glyph_atlas::take_next_font(engine_log& log) {
    // Cleared before the search, so that running out of candidates leaves both empty, which
    // rebuild() reads as a call for the built-in font.
    m_ttf.clear();
    m_font_file.clear();
    while (m_next_candidate < m_candidates.size()) {
        const std::filesystem::path file = m_candidates[m_next_candidate];
        // The index moves on before the file is judged, so a refused font isn't tried again until
        // the next load(). The first candidate skips the existence test below: if the requested
        // font is missing, that is logged as an error, while an absent fallback is passed over
        // silently.
        const bool first = m_next_candidate++ == 0;
        std::error_code ec;
        if (!first && !std::filesystem::exists(file, ec)) continue;  // not every system has every font
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> bytes;
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const std::string fault = in ? font_structure_fault(bytes) : "it cannot be read";
        if (fault.empty()) {
            if (!first) log.info("UI font: falling back to " + file.string());
            m_ttf = std::move(bytes);
            // Computed once per font, for the key under which rebuild() remembers passed bakes.
            m_ttf_hash = std::hash<std::string_view>()(
                std::string_view(reinterpret_cast<const char*>(m_ttf.data()), m_ttf.size()));
            m_font_file = file;
            return true;
        }
        log.error("UI font " + file.string() + " is refused: " + fault);
    }
    log.info("UI font: falling back to the built-in Latin font");
    return false;
}

// Decodes UTF-8 by hand: the lead byte gives the length and the top bits, each further byte adds
// six. E2 9C 95 goes 0x2, 0x9C, 0x2715. A byte that can't lead a sequence is skipped alone, and a
// sequence cut off by the end of the string ends the scan.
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
        // Only a code point not seen before asks for a rebuild. Nothing is taken out again, so a
        // text that changes back and forth costs one bake, not one per change.
        if (m_code_points.insert(static_cast<ImWchar>(cp)).second) m_dirty = true;
    }
}

bool ui_glyph_atlas::gather(const node& root) {
    std::vector<label*> labels;
    root.get_all_in_children(labels, true);
    for (const label* l : labels) add_text(l->text);
    std::vector<image*> images;
    root.get_all_in_children(images, true);
    // Icons that start with '@' contribute no code points.
    for (const image* i : images)
        if (i->icon.empty() || i->icon[0] != '@') add_text(i->icon);
    std::vector<text_entry*> entries;
    root.get_all_in_children(entries, true);
    for (const text_entry* e : entries) {
        add_text(e->placeholder);
        add_text(e->text());
    }
    // Stays true until a rebuild succeeds, even if this call found nothing new.
    return m_dirty;
}

namespace {

// The bake check's verdict, remembered by the font's bytes, the code points, the size and the
// oversampling: any change to them is a new bake and is checked again.
std::string checked_bake_fault(const std::vector<unsigned char>& ttf, std::size_t ttf_hash, const ImVector<ImWchar>& ranges,
                               float bake_px, const ImFontConfig& config, const std::filesystem::path& checks_file) {
    // Numbers only, on a single line, because the checks file is compared line by line.
    std::string key = std::to_string(ttf_hash) + " " + std::to_string(ttf.size()) + " " + std::to_string(bake_px) + " " +
                      std::to_string(config.OversampleH) + std::to_string(config.OversampleV) + " " +
                      std::to_string(std::hash<std::string_view>()(std::string_view(
                          reinterpret_cast<const char*>(ranges.Data), ranges.Size * sizeof(ImWchar))));
    std::vector<std::string> known;
    if (!checks_file.empty()) {
        std::ifstream in(checks_file);
        for (std::string line; std::getline(in, line);)
            if (line == key) return {};
            else known.push_back(line);
    }
    std::string fault = font_bake_fault(ttf, ranges.Data, bake_px, config);
    // Only a pass is written, so a refused font is probed again next time. At 64 remembered lines
    // the oldest 32 go, leaving 33 with the new one.
    if (fault.empty() && !checks_file.empty()) {
        // Sizes and texts change over time: keep the list short, the newest last.
        if (known.size() >= 64) known.erase(known.begin(), known.begin() + 32);
        known.push_back(key);
        std::ofstream out(checks_file, std::ios::trunc);
        for (const std::string& line : known) out << line << "\n";
    }
    return fault;
}

}  // namespace

bool ui_glyph_atlas::rebuild(engine_log& log, float bake_px) {
    ImGuiIO& io = ImGui::GetIO();
    // The old fonts go first: their configs still point into m_ranges, which is refilled below.
    io.Fonts->Clear();
    ImFontGlyphRangesBuilder builder;
    for (ImWchar c : m_code_points) builder.AddChar(c);
    // BuildRanges appends, so ranges left from the last bake would stay in front of the new ones.
    m_ranges.clear();
    builder.BuildRanges(&m_ranges);
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes stay ours across rebuilds
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    // Every bake is tried in a child first: new code points or a new size reach glyphs no earlier
    // bake touched, and a damaged one must not take the studio down.
    for (;;) {
        // Drops what a failed round added. The loop ends because each failure uses up a candidate;
        // once none is left m_ttf is empty, and the built-in font either builds or makes rebuild()
        // return false.
        io.Fonts->Clear();
        if (m_ttf.empty()) {
            ImFontConfig builtin;
            builtin.SizePixels = bake_px;
            m_font = io.Fonts->AddFontDefault(&builtin);
        } else if (const std::string fault = checked_bake_fault(m_ttf, m_ttf_hash, m_ranges, bake_px, config, m_checks_file);
                   !fault.empty()) {
            log.error("UI font " + m_font_file.string() + " is refused: " + fault);
            // The result can be ignored: when no font is left, the next round sees the empty
            // m_ttf.
            take_next_font(log);
            continue;
        } else {
            m_font = io.Fonts->AddFontFromMemoryTTF(m_ttf.data(), static_cast<int>(m_ttf.size()), bake_px, &config,
                                                    m_ranges.Data);
        }
        if (m_font && io.Fonts->Build()) break;
        log.error("UI font atlas could not be built at " + std::to_string(bake_px) + " px");
        // Nothing is left to fall back to. The size and m_dirty keep their old values, so this
        // attempt doesn't count as a finished bake.
        if (m_ttf.empty()) {
            m_font = nullptr;
            return false;
        }
        take_next_font(log);
    }
    // Recorded only now, after success, since wants_size() and gather() judge by these two whether
    // another bake is due.
    m_bake_px = bake_px;
    m_dirty = false;
    return true;
}

}  // namespace lumetta
