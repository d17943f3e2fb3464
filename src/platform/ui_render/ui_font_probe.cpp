/*
 * Decides whether a font's bytes can be handed to the rasteriser, in two steps of rising cost. The
 * structure check walks the file from header to table directory to the tables themselves, and each
 * stage reads only what the stage before has shown to be inside the file. The bake check then runs
 * the real atlas build in a forked child and turns the way that child ends into a message. Callers
 * run the structure check first, since the bake check treats a failed fork as a pass.
 */
#include "platform/ui_render/ui_font_probe.h"

#include <cstdint>
#include <cstring>
#include <map>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

// Our own private copy of the rasteriser's parser, only to ask whether it accepts the font.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imgui/imstb_truetype.h>
#pragma GCC diagnostic pop

namespace lumetta {
namespace {

// The file stores 32-bit numbers; holding them in 64 bits keeps sums such as offset plus step
// times index from wrapping.
struct table {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

class reader {
public:
    explicit reader(const std::vector<unsigned char>& b) : m_b(b) {}
    // Compares by subtraction because at + n could wrap. With 100 bytes, at 90 and n 20, the test
    // is 20 <= 10, so the range is refused.
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= m_b.size() && n <= m_b.size() - at; }
    // Font numbers are big-endian: bytes 01 02 read as 258. Neither reader checks bounds, so the
    // caller must have established the range first.
    std::uint32_t u16(std::uint64_t at) const { return (m_b[at] << 8) | m_b[at + 1]; }
    std::uint32_t u32(std::uint64_t at) const {
        return (std::uint32_t(m_b[at]) << 24) | (m_b[at + 1] << 16) | (m_b[at + 2] << 8) | m_b[at + 3];
    }

private:
    const std::vector<unsigned char>& m_b;
};

// The reverse of tag_of, for messages: 0x68656164 becomes "head".
std::string tag_text(std::uint32_t tag) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    return s;
}

constexpr std::uint32_t tag_of(const char* t) {
    return (std::uint32_t(t[0]) << 24) | (std::uint32_t(t[1]) << 16) | (std::uint32_t(t[2]) << 8) | std::uint32_t(t[3]);
}

}  // namespace

std::string font_structure_fault(const std::vector<unsigned char>& ttf) {
    const reader r(ttf);
    // Twelve bytes cover the fixed header, so the version and table count of a plain font can be
    // read without another check.
    if (ttf.size() < 12) return "too short for a font (" + std::to_string(ttf.size()) + " bytes)";
    // The limit also keeps the later casts of the size and the face offset to int in range.
    if (ttf.size() > (std::uint64_t(1) << 30)) return "larger than 1 GB";
    std::uint64_t font = 0;
    if (r.u32(0) == tag_of("ttcf")) {
        // A collection: the studio uses its first face, as the atlas does with FontNo 0.
        if (!r.has(8, 8) || r.u32(8) == 0) return "a font collection without fonts";
        font = r.u32(12);
        if (!r.has(font, 12)) return "the collection's first font lies outside the file";
    }
    const std::uint32_t version = r.u32(font);
    if (version == tag_of("OTTO")) return "outlines in CFF form, which the UI cannot draw";
    if (version != 0x00010000 && version != tag_of("true")) return "no TrueType header";
    const std::uint32_t count = r.u16(font + 4);
    if (!r.has(font + 12, 16ull * count)) return "the table directory runs past the end of the file";
    std::map<std::uint32_t, table> tables;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = font + 12 + 16ull * i;
        const table t{r.u32(entry + 8), r.u32(entry + 12)};
        // A directory entry is 16 bytes: tag, checksum, offset, length. Checking the range here
        // lets the code below compare positions against a table's length alone instead of the
        // file's.
        if (!r.has(t.offset, t.length)) return "table " + tag_text(r.u32(entry)) + " lies outside the file";
        // emplace keeps the first entry when a tag is repeated.
        tables.emplace(r.u32(entry), t);
    }
    for (const char* need : {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"})
        if (!tables.count(tag_of(need))) return std::string("no ") + need + " table";
    const table head = tables[tag_of("head")], maxp = tables[tag_of("maxp")], hhea = tables[tag_of("hhea")];
    const table hmtx = tables[tag_of("hmtx")], loca = tables[tag_of("loca")], glyf = tables[tag_of("glyf")];
    const table cmap = tables[tag_of("cmap")];
    // 54 bytes cover both reads below, at 18 and at 50.
    if (head.length < 54) return "head table too short";
    const std::uint32_t units_per_em = r.u16(head.offset + 18), loca_format = r.u16(head.offset + 50);
    if (units_per_em < 16 || units_per_em > 16384) return "units per em out of range";
    if (loca_format > 1) return "unknown glyph location format";
    if (maxp.length < 6) return "maxp table too short";
    const std::uint32_t glyphs = r.u16(maxp.offset + 4);
    if (glyphs == 0) return "no glyphs";
    if (hhea.length < 36) return "hhea table too short";
    const std::uint32_t metrics = r.u16(hhea.offset + 34);
    if (metrics == 0 || metrics > glyphs) return "horizontal metrics count out of range";
    // The first glyphs have 4 bytes each (advance and bearing), the rest only a 2-byte bearing.
    // With 10 glyphs and 4 metrics the table needs 16 + 12 = 28 bytes.
    if (hmtx.length < 4ull * metrics + 2ull * (glyphs - metrics)) return "hmtx table too short";
    const std::uint64_t loca_step = loca_format ? 4 : 2;
    if (loca.length < loca_step * (glyphs + 1)) return "loca table too short";
    std::uint64_t previous = 0;
    // loca has one entry more than there are glyphs, because a glyph ends where the next one
    // starts; hence <=. Offsets may repeat (an empty glyph) but not fall, or a glyph would have a
    // negative length. The short format stores half the offset: 50 means byte 100.
    for (std::uint32_t g = 0; g <= glyphs; ++g) {
        const std::uint64_t at = loca.offset + loca_step * g;
        const std::uint64_t where = loca_format ? r.u32(at) : 2ull * r.u16(at);
        if (where < previous || where > glyf.length) return "glyph " + std::to_string(g) + " lies outside the glyf table";
        previous = where;
    }
    if (cmap.length < 4) return "cmap table too short";
    const std::uint32_t encodings = r.u16(cmap.offset + 2);
    if (cmap.length < 4 + 8ull * encodings) return "cmap encoding records run past the table";
    for (std::uint32_t i = 0; i < encodings; ++i) {
        // Subtable offsets count from the start of cmap, not of the file.
        const std::uint64_t sub = r.u32(cmap.offset + 4 + 8ull * i + 4);
        if (sub + 4 > cmap.length) return "a cmap subtable lies outside the table";
        const std::uint32_t format = r.u16(cmap.offset + sub);
        const std::uint64_t length = format >= 8 ? (sub + 8 <= cmap.length ? r.u32(cmap.offset + sub + 4) : ~0ull)
                                                 : r.u16(cmap.offset + sub + 2);
        if (sub + length > cmap.length) return "a cmap subtable runs past the table";
    }
    stbtt_fontinfo info;
    // Comes last because the parser follows the file's offsets without checking them against its
    // size.
    if (!stbtt_InitFont(&info, ttf.data(), static_cast<int>(font))) return "the rasteriser refuses it";
    return {};
}

std::string font_bake_fault(const std::vector<unsigned char>& ttf, const ImWchar* ranges, float bake_px,
                            const ImFontConfig& config) {
#ifdef __EMSCRIPTEN__
    // No processes in the browser: the shipped font reaches it only through the structure check.
    (void)ttf, (void)ranges, (void)bake_px, (void)config;
    return {};
#else
    // fork, not a fresh process: the child only allocates and computes, and a start costs ~1 ms.
    const pid_t child = fork();
    if (child < 0) return {};  // can't probe: the font passed the structure check, so use it
    if (child == 0) {
        // Silences what the rasteriser prints when it fails, such as an assertion's text; the
        // parent reports the outcome itself.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        ImFontAtlas atlas;
        ImFontConfig c = config;
        // The bytes belong to the caller's vector, so the atlas must not take them over to free
        // them.
        c.FontDataOwnedByAtlas = false;
        ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()), static_cast<int>(ttf.size()),
                                               bake_px, &c, ranges);
        // _exit skips the exit handlers and stream flushing inherited from the parent, which would
        // otherwise run a second time here.
        _exit(f && atlas.Build() ? 0 : 1);
    }
    // A damaged outline can also make the rasteriser loop for a long time: give it a generous while.
    const timespec pause{0, 200000};
    // 25000 polls with pauses of 200 microseconds make 5 s, a little more in practice as each
    // sleep can overrun. WNOHANG returns 0 while the child is still running.
    for (int waited = 0; waited < 5 * 5000; ++waited) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFSIGNALED(status)) return std::string("the rasteriser crashed on it (") + strsignal(WTERMSIG(status)) + ")";
            if (WEXITSTATUS(status) != 0) return "the rasteriser could not bake it";
            return {};
        }
        // The child's status can't be had, so there is no verdict and the font is used, as when
        // fork fails.
        if (done < 0) return {};
        nanosleep(&pause, nullptr);
    }
    // The blocking wait after the kill reaps the child, so no zombie stays behind.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return "the rasteriser did not finish baking it in 5 s";
#endif
}

}  // namespace lumetta
