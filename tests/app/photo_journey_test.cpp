// Photos taken with the real renderer, headless and from a script as a user takes them:
// "tool/photo", the quality, "root/photo", the notice's OK. The photo has the size asked for and
// shows the scene as the framing view does, without its controls.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/image_file.h"
#include "platform/mesh.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;

constexpr glm::ivec2 native{1600, 720};  // larger than the working size, as a phone's screen is
constexpr glm::ivec2 working{1333, 600};

int run_script(const fs::path& dir, const std::string& script) {
    const fs::path file = dir / "script.txt";
    std::ofstream(file) << script;
    const std::string command = std::string(LUMETTA_BINARY) + " --headless --ads off --native 1600x720 --data '" +
                                (dir / "data").string() + "' --photos '" + (dir / "photos").string() + "' --script '" +
                                file.string() + "' 2>'" + (dir / "log.txt").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::shared_ptr<image_data> the_photo(const fs::path& photos) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(photos, ec)) found.push_back(e.path());
    EXPECT_EQ(found.size(), 1u);
    if (found.size() != 1) return nullptr;
    EXPECT_EQ(found[0].filename().string().rfind("Girl_", 0), 0u) << found[0];
    std::string error;
    auto img = load_image_file(found[0], error);
    EXPECT_NE(img, nullptr) << error;
    return img;
}

// Mean absolute difference per channel over a rectangle (pixels, origin top-left).
float difference(const image_data& a, const image_data& b, int x0, int y0, int w, int h) {
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4 + c;
                sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
            }
    return static_cast<float>(sum / (3.0 * w * h));
}

std::string log_of(const fs::path& dir) {
    std::ifstream in(dir / "log.txt");
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(photo_journey, a_standard_photo_has_the_working_size_and_none_of_the_controls) {
    testing::temp_folder dir;
    const fs::path scene_ref = dir.path() / "framing_scene.png", ui_ref = dir.path() / "framing_ui.png";
    ASSERT_EQ(run_script(dir.path(), "frames 2\npress tool/photo\npress plane/low\nscene-shot " + scene_ref.string() +
                                         "\nshot " + ui_ref.string() + "\npress root/photo\npress plane/ok\nframes 15\n"),
              0)
        << log_of(dir.path());
    auto photo = the_photo(dir.path() / "photos");
    ASSERT_NE(photo, nullptr);
    ASSERT_EQ(glm::ivec2(photo->width, photo->height), working);
    std::string error;
    auto scene = load_image_file(scene_ref, error), ui = load_image_file(ui_ref, error);
    ASSERT_TRUE(scene && ui) << error;

    // Where the shutter button and the roll slider sit in the framing view (units = pixels at 600 high).
    struct area {
        const char* name;
        int x, y, w, h;
    };
    for (const area a : {area{"shutter", 1333 - 28 - 96, 300 - 48, 96, 96}, area{"roll", 437, 600 - 14 - 64, 460, 64}}) {
        SCOPED_TRACE(a.name);
        EXPECT_GT(difference(*ui, *scene, a.x, a.y, a.w, a.h), 15.0f);     // the control is there on screen
        EXPECT_LT(difference(*photo, *scene, a.x, a.y, a.w, a.h), 4.0f);   // and not in the photo
    }
    EXPECT_LT(difference(*photo, *scene, 0, 0, working.x, working.y), 3.0f);  // the framed scene itself
}

TEST(photo_journey, an_hd_photo_has_the_native_size) {
    testing::temp_folder dir;
    const fs::path scene_ref = dir.path() / "native_scene.png";
    // The line after the notice's OK runs before the shutter's frame: the scene at the native size.
    ASSERT_EQ(run_script(dir.path(), "frames 2\npress tool/photo\npress plane/hd\npress root/photo\npress plane/ok\nscene-shot " +
                                         scene_ref.string() + "\nframes 15\n"),
              0)
        << log_of(dir.path());
    auto photo = the_photo(dir.path() / "photos");
    ASSERT_NE(photo, nullptr);
    ASSERT_EQ(glm::ivec2(photo->width, photo->height), native);
    std::string error;
    auto scene = load_image_file(scene_ref, error);
    ASSERT_TRUE(scene) << error;
    ASSERT_EQ(glm::ivec2(scene->width, scene->height), native);
    EXPECT_LT(difference(*photo, *scene, 0, 0, native.x, native.y), 3.0f);

    // With no frame drawn at the native size before it (the screen stays at the working size),
    // the photo is drawn apart from the screen: the same size, the same picture.
    testing::temp_folder alone;
    ASSERT_EQ(run_script(alone.path(), "frames 2\npress tool/photo\npress plane/hd\npress root/photo\npress plane/ok\nframes 15\n"),
              0)
        << log_of(alone.path());
    auto alone_photo = the_photo(alone.path() / "photos");
    ASSERT_NE(alone_photo, nullptr);
    ASSERT_EQ(glm::ivec2(alone_photo->width, alone_photo->height), native);
    EXPECT_EQ(alone_photo->rgba, photo->rgba);
}

// A script's shot writes where it is told or fails: it makes no folder. (What it may replace is
// the file service's rule, tested with it.)
TEST(photo_journey, a_script_shot_into_a_missing_folder_fails_and_makes_none) {
    testing::temp_folder dir;
    const fs::path target = dir.path() / "missing" / "deeper" / "a.png";
    EXPECT_EQ(run_script(dir.path(), "shot " + target.string() + "\n"), 2);
    EXPECT_NE(log_of(dir.path()).find("script line 1"), std::string::npos) << log_of(dir.path());
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace lumetta
