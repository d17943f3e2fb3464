// A UI font the rasteriser would choke on (asserts, crashes) is refused before it is used: the atlas
// falls back to a system CJK font, then to the built-in Latin one, logs why, and still builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/engine_log.h"
#include "platform/ui_render/ui_glyph_atlas.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;
const fs::path shipped_font = fs::path(LUMETTA_SOURCE_DIR) / "assets/fonts/studio_font.ttf";
const fs::path system_font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::vector<unsigned char> bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct corrupt_font {
    const char* name;
    std::vector<unsigned char> (*make)();
};

// Eight bytes changed in the file's first 20 KB (directory, cmap, the first outlines): these seeds
// pass every structural check and abort (0) or crash (6, 47) the rasteriser in the bake itself.
std::vector<unsigned char> with_changed_bytes(unsigned seed) {
    std::vector<unsigned char> b = bytes_of(shipped_font);
    std::mt19937 random(seed);
    for (int i = 0; i < 8; ++i) b[random() % 20000] = static_cast<unsigned char>(random());
    return b;
}

const corrupt_font corrupt_fonts[] = {
    {"empty", [] { return std::vector<unsigned char>(); }},
    {"random_bytes", [] {
         std::mt19937 random(7);
         std::vector<unsigned char> b(64 * 1024);
         for (auto& c : b) c = static_cast<unsigned char>(random());
         return b;
     }},
    {"truncated", [] {
         std::vector<unsigned char> b = bytes_of(shipped_font);
         b.resize(b.size() / 3);
         return b;
     }},
    {"changed_bytes_seed_0", [] { return with_changed_bytes(0); }},
    {"changed_bytes_seed_6", [] { return with_changed_bytes(6); }},
    {"changed_bytes_seed_47", [] { return with_changed_bytes(47); }},
};

class ui_font_fallback : public ::testing::TestWithParam<corrupt_font> {
protected:
    void SetUp() override {
        log.set_echo_to_stderr(false);
        context = ImGui::CreateContext();
        file = folder.path() / (std::string(GetParam().name) + ".ttf");
        const auto b = GetParam().make();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    void TearDown() override { ImGui::DestroyContext(context); }
    bool logged(const std::string& what) const {
        const auto lines = log.recent();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
    }
    engine_log log;
    ImGuiContext* context = nullptr;
    testing::temp_folder folder;  // its own: parallel runs of the suite must not share files
    fs::path file;
};

TEST_P(ui_font_fallback, is_refused_with_its_reason_and_a_system_font_takes_over) {
    ASSERT_TRUE(fs::exists(system_font)) << "scripts/setup installs fonts-wqy-microhei";
    ui_glyph_atlas atlas;
    atlas.load(log, file, {"/nowhere/missing.ttf", system_font});
    ASSERT_TRUE(atlas.rebuild(log, 20.0f));
    EXPECT_TRUE(atlas.font());
    EXPECT_EQ(atlas.font_file(), system_font);
    EXPECT_TRUE(logged(file.string() + " is refused: ")) << ::testing::PrintToString(log.recent());
    EXPECT_TRUE(logged("falling back to " + system_font.string()));
}

TEST_P(ui_font_fallback, without_a_system_font_the_built_in_latin_font_is_used) {
    ui_glyph_atlas atlas;
    atlas.load(log, file, {});
    ASSERT_TRUE(atlas.rebuild(log, 20.0f));
    EXPECT_TRUE(atlas.font());
    EXPECT_TRUE(atlas.font_file().empty());
    EXPECT_TRUE(logged(file.string() + " is refused: "));
    EXPECT_TRUE(logged("built-in Latin font"));
}

INSTANTIATE_TEST_SUITE_P(corrupt, ui_font_fallback, ::testing::ValuesIn(corrupt_fonts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ui_font, the_shipped_font_is_used_when_whole_at_every_size) {
    engine_log log;
    log.set_echo_to_stderr(false);
    ImGuiContext* context = ImGui::CreateContext();
    ui_glyph_atlas atlas;
    atlas.load(log, shipped_font, {system_font});
    for (float px : {14.0f, 30.0f, 96.0f}) {
        ASSERT_TRUE(atlas.rebuild(log, px));
        EXPECT_EQ(atlas.font_file(), shipped_font);
    }
    EXPECT_TRUE(log.recent().empty()) << ::testing::PrintToString(log.recent());
    ImGui::DestroyContext(context);
}

// The remembered verdicts belong to the font's bytes: a font damaged in place after a good start is
// checked again, not waved through.
TEST(ui_font, a_remembered_check_does_not_cover_the_same_file_once_damaged) {
    engine_log log;
    log.set_echo_to_stderr(false);
    const testing::temp_folder folder;
    const fs::path font = folder.path() / "studio_font.ttf", checks = folder.path() / "font_checks";
    fs::copy_file(shipped_font, font, fs::copy_options::overwrite_existing);
    for (bool damaged : {false, true}) {
        if (damaged) {
            const auto b = with_changed_bytes(0);
            std::ofstream(font, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), b.size());
        }
        ImGuiContext* context = ImGui::CreateContext();
        ui_glyph_atlas atlas;
        atlas.remember_checks_in(checks);
        atlas.load(log, font, {});
        ASSERT_TRUE(atlas.rebuild(log, 20.0f));
        EXPECT_EQ(atlas.font_file().empty(), damaged);
        EXPECT_TRUE(fs::exists(checks));
        ImGui::DestroyContext(context);
    }
}

}  // namespace
}  // namespace lumetta
