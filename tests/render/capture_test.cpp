// Read-back and PNG capture of the screen framebuffer.
#include "render_fixture.h"

#include <stb/stb_image.h>

#include <fstream>
#include <iterator>

#include "support/studio_fixture.h"

namespace lumetta::testing {
namespace {

using capture_test = render_fixture;

// Compares the PNG written by capture_png with the fixture's own read-back pixels. The first test
// splits the frame between two cameras, red below and blue above, so an upside-down picture can't
// pass, then decodes the file with stb_image and counts differing colour values. The second covers
// failure: before a frame is drawn and with a missing folder, the call must return false and fill
// the error string.
TEST_F(capture_test, png_holds_the_frame_top_down_as_read_back_bottom_up) {
    size = {37, 23};  // odd sizes catch row padding and stride mistakes
    camera& lower = add_camera({0, 0, 0});
    lower.viewport = {0.0f, 0.0f, 1.0f, 0.5f};
    lower.clear_color = {0.5f, 0.1f, 0.1f, 1.0f};
    camera& upper = add_camera({0, 0, 0});
    upper.viewport = {0.0f, 0.5f, 1.0f, 0.5f};
    upper.clear_color = {0.1f, 0.1f, 0.5f, 1.0f};
    render();
    ASSERT_EQ(pixels.size(), 37u * 23u * 4u);
    EXPECT_GT(at(5, 2)[0], at(5, 2)[2]) << "read-back row 0 is the bottom";

    const temp_folder folder;  // its own: parallel runs of the suite must not share the file
    const std::filesystem::path file = folder.path() / "capture.png";
    std::string error;
    ASSERT_TRUE(gpu->capture_png(file, error)) << error;
    int w = 0, h = 0, channels = 0;
    // Four channels are asked for whatever the file holds, so both buffers index with * 4;
    // channels still reports the file's own count.
    stbi_uc* decoded = stbi_load(file.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(channels, 3) << "photos are opaque RGB";
    int mismatches = 0;
    // File row 0 is the top, read-back row 0 the bottom: y = 0 pairs with read-back row 22.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                mismatches += decoded[(static_cast<std::size_t>(y) * 37 + static_cast<std::size_t>(x)) * 4 + c] !=
                              pixels[(static_cast<std::size_t>(22 - y) * 37 + static_cast<std::size_t>(x)) * 4 + c];
    stbi_image_free(decoded);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(capture_test, capture_fails_with_a_reason_before_any_frame_or_into_a_missing_folder) {
    const temp_folder folder;
    std::string error;
    EXPECT_FALSE(gpu->capture_png(folder.path() / "never.png", error));
    EXPECT_FALSE(error.empty());
    add_camera({0, 0, 0});
    render();
    // Emptied so the first failure's text can't satisfy the check below.
    error.clear();
    EXPECT_FALSE(gpu->capture_png("/nonexistent-folder-for-lumetta/x.png", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace lumetta::testing
