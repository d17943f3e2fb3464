// The studio given a damaged interface font starts anyway, says so in its log, and draws its
// interface with a fallback font. The font checks themselves are tested on the glyph atlas; this is
// the whole studio, as a user whose copy of the font was damaged would start it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/image_file.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(corrupt_font, the_studio_starts_logs_the_refusal_and_falls_back_to_another_font) {
    const fs::path dir = fs::temp_directory_path() / ("lumetta-corrupt-font-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The shipped content, linked, with random bytes where the interface font should be.
    const fs::path shipped = fs::path(LUMETTA_SOURCE_DIR) / "assets";
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "fonts");
    for (const auto& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "fonts") fs::create_directory_symlink(e.path(), assets / e.path().filename());
    {
        std::mt19937 rng(10);
        std::string bytes(64 * 1024, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        std::ofstream(assets / "fonts" / "studio_font.ttf", std::ios::binary) << bytes;
    }
    std::ofstream(dir / "script.txt") << "shot " << (dir / "ui.png").string() << "\n";
    const std::string command = std::string(LUMETTA_BINARY) + " --headless --ads off --language zh_CN --native 1200x540" +
                                " --assets '" + assets.string() + "' --data '" + (dir / "data").string() +
                                "' --script '" + (dir / "script.txt").string() + "' 2>'" + (dir / "log.txt").string() + "'";
    const int status = std::system(command.c_str());
    const std::string log = read_all(dir / "log.txt");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("studio_font.ttf is refused"), std::string::npos) << log;
    EXPECT_NE(log.find("UI font: falling back to"), std::string::npos) << log;
    std::string error;
    const auto shot = load_image_file(dir / "ui.png", error);
    ASSERT_NE(shot, nullptr) << error << "\n" << log;
    EXPECT_EQ(shot->height, 600);
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace lumetta
