// The script lines that reach the studio's snapshot component: `snapshot` sets its trigger and
// `camera-snapshot W H` snapshots its first camera with the scene's cut rectangle.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/script_runner.h"
#include "core/sys.h"
#include "photo/photo_studio.h"
#include "photo/show_cam.h"

namespace lumetta {
namespace {

using testing::photo_studio;
using testing::png_size;

struct snapshot_lines : ::testing::Test {
    photo_studio s;
    std::ostringstream out;
    // Each call makes a new runner on the same app, so changes to the studio carry over between
    // calls. The result is 0 when the script ran and 2 when a malformed line stopped it.
    int run(const std::string& text) { return script_runner(*s.app, out).run_text(text); }
};

TEST_F(snapshot_lines, camera_snapshot_renders_the_first_camera_into_the_data_folder) {
    ASSERT_EQ(run("camera-snapshot 64 32\ncamera-snapshot 40 30\n"), 0);
    ASSERT_EQ(s.rendered_cameras.size(), 2u);
    EXPECT_EQ(s.rendered_cameras[0], s.hub().m_player_cam);
    EXPECT_EQ(s.hub().m_player_cam->target, nullptr);  // the screen again
    // The second line's size wins because both snapshots write the same file, while the list keeps
    // a line for each.
    EXPECT_EQ(png_size(s.data() / "photo.png"), glm::ivec2(40, 30));
    std::ifstream list(s.data() / "test.txt");
    std::stringstream lines;
    lines << list.rdbuf();
    EXPECT_EQ(lines.str(), "photo.png\nphoto.png\n");
}

TEST_F(snapshot_lines, snapshot_writes_one_screenshot_to_the_photos_folder) {
    ASSERT_EQ(run("snapshot\nframes 3\n"), 0);
    // Three frames run after the trigger is set, so one that stayed set would show up as further
    // captures.
    EXPECT_EQ(s.screen_captures, 1);
    EXPECT_EQ(png_size(s.photos() / "photo"), s.resolution());
}

TEST_F(snapshot_lines, malformed_lines_stop_the_script) {
    // Covers missing, zero, non-numeric and too large sizes, a number beyond 32 bits, and an
    // argument where none is taken.
    for (const char* line : {"camera-snapshot\n", "camera-snapshot 64\n", "camera-snapshot 0 10\n", "camera-snapshot a b\n",
                             "camera-snapshot 8193 10\n", "camera-snapshot 10 99999999999\n",
                             "snapshot now\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line), 2);
    }
    // Checked once after the loop: not one of these lines got as far as a render.
    EXPECT_TRUE(s.rendered_cameras.empty());
}

}  // namespace
}  // namespace lumetta
