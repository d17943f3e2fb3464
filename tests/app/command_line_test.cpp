// The window's HD photo size and the option that asks for it.
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace lumetta {
namespace {

TEST(window_photo_size, keeps_the_window_shape_at_the_rows_asked_within_1080_to_2160) {
    struct row {
        glm::ivec2 window;
        int rows;
        glm::ivec2 photo;
    };
    const row rows[] = {
        {{1280, 720}, 1080, {1920, 1080}},  // a small window still gives full-HD photos
        {{1920, 1080}, 2160, {3840, 2160}},
        {{1000, 1000}, 1500, {1500, 1500}},
        {{2400, 1080}, 600, {2400, 1080}},   // never fewer than 1080 rows
        {{1280, 720}, 5000, {3840, 2160}},   // nor more than 2160
        {{0, 0}, 1080, {1920, 1080}},        // no window size yet: 16:9
    };
    for (const row& r : rows) EXPECT_EQ(window_photo_size(r.window, r.rows), r.photo) << r.window.x << "x" << r.window.y;
}

TEST(command_line, photo_height_takes_rows_from_1080_to_2160_and_refuses_others) {
    std::string error;
    EXPECT_EQ(parse_command_line({"--photo-height", "1440"}, error)->photo_height, 1440);
    EXPECT_EQ(parse_command_line({}, error)->photo_height, 1080);
    for (const char* bad : {"720", "4000", "tall", ""}) {
        error.clear();
        EXPECT_FALSE(parse_command_line({"--photo-height", bad}, error)) << bad;
        EXPECT_NE(error.find("--photo-height"), std::string::npos) << bad;
    }
}

}  // namespace
}  // namespace lumetta
