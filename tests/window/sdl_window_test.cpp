// The window: letterbox maths anywhere; a real window, frame and read-back where a display exists
// (CI runs this under Xvfb; without DISPLAY the window cases are skipped).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "platform/engine_log.h"
#include "platform/render/renderer.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"
#include "platform/window/sdl_window.h"

namespace lumetta {
namespace {

TEST(letterbox, keeps_the_aspect_and_centres_the_picture) {
    struct row {
        glm::ivec2 src, dst;
        glm::ivec4 expected;
    };
    for (const row& r : {row{{1067, 600}, {1067, 600}, {0, 0, 1067, 600}},    // same size
                         row{{1067, 600}, {2134, 1200}, {0, 0, 2134, 1200}},  // same aspect, larger
                         row{{64, 48}, {160, 90}, {20, 0, 120, 90}},          // bars left and right
                         row{{160, 90}, {160, 160}, {0, 35, 160, 90}},        // bars above and below
                         row{{0, 48}, {160, 90}, {0, 0, 0, 0}}, row{{64, 48}, {0, 90}, {0, 0, 0, 0}}}) {
        EXPECT_EQ(letterbox(r.src, r.dst), r.expected) << r.src.x << "x" << r.src.y << " in " << r.dst.x << "x" << r.dst.y;
    }
}

// The window and the browser's canvas both map pointer points this way; on high-density screens
// the drawable has more pixels than the pointer has points.
TEST(letterbox, maps_pointer_points_to_picture_pixels_and_back) {
    struct row {
        letterboxed_view view;
        glm::vec2 pointer;
        std::optional<glm::vec2> picture;
    };
    const letterboxed_view bars_left_right{{64, 48}, {320, 180}, {160.0f, 90.0f}};  // twice the pixels
    const letterboxed_view bars_above_below{{160, 90}, {160, 160}, {160.0f, 160.0f}};
    for (const row& r : {row{bars_left_right, {80.0f, 45.0f}, glm::vec2(32.0f, 24.0f)},   // centre
                         row{bars_left_right, {20.0f, 0.0f}, glm::vec2(0.0f, 48.0f)},     // top-left corner
                         row{bars_left_right, {140.0f, 90.0f}, glm::vec2(64.0f, 0.0f)},   // bottom-right corner
                         row{bars_left_right, {5.0f, 45.0f}, std::nullopt},               // on the left bar
                         row{bars_above_below, {40.0f, 35.0f}, glm::vec2(40.0f, 90.0f)},  // picture's top edge
                         row{bars_above_below, {40.0f, 20.0f}, std::nullopt},             // on the top bar
                         row{{{64, 48}, {320, 180}, {0.0f, 0.0f}}, {1.0f, 1.0f}, std::nullopt}}) {  // no area yet
        SCOPED_TRACE(testing::Message() << "pointer " << r.pointer.x << "," << r.pointer.y);
        const std::optional<glm::vec2> got = r.view.to_picture(r.pointer);
        ASSERT_EQ(got.has_value(), r.picture.has_value());
        if (!got) continue;
        EXPECT_NEAR(got->x, r.picture->x, 0.01f);
        EXPECT_NEAR(got->y, r.picture->y, 0.01f);
        const glm::vec2 back = r.view.to_pointer(*got);
        EXPECT_NEAR(back.x, r.pointer.x, 0.01f);
        EXPECT_NEAR(back.y, r.pointer.y, 0.01f);
    }
}

class sdl_window_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY (run under xvfb-run for the window cases)";
        log.set_echo_to_stderr(false);
        sdl_window::options opts;
        opts.size = glm::ivec2(160, 90);
        opts.hidden = true;
        opts.vsync = false;
        std::string error;
        window = sdl_window::create(log, opts, error);
        ASSERT_TRUE(window) << error;
    }
    engine_log log;
    std::unique_ptr<sdl_window> window;
};

TEST_F(sdl_window_test, opens_at_the_native_size_and_shows_a_letterboxed_frame) {
    EXPECT_EQ(window->drawable_size(), glm::ivec2(160, 90));
    std::string error;
    auto gpu = renderer::create(log, error);
    ASSERT_TRUE(gpu) << error;
    world w(log);
    camera& cam = w.create_node("camera")->add_component<camera>();
    cam.clear_color = {0.5f, 0.1f, 0.1f, 1.0f};
    cam.post_processing = false;
    gpu->render(w, {64, 48});
    window->blit(gpu->screen_framebuffer(), gpu->screen_size());
    EXPECT_EQ(window->picture_rect(), glm::ivec4(20, 0, 120, 90));

    // The back buffer now holds the picture between two black bars.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    auto read = [](int x, int y) {
        std::array<std::uint8_t, 4> p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    };
    const auto bar = read(5, 45), picture = read(80, 45);
    EXPECT_LT(bar[0], 5);
    EXPECT_GT(picture[0], 100);
    EXPECT_LT(picture[2], 60);
    window->swap();
    gpu.reset();
}

TEST_F(sdl_window_test, maps_window_points_to_picture_pixels_and_hands_over_events) {
    // Window (0,0) is its top-left; the picture's origin is its bottom-left, 20 px in from the left.
    const auto centre = window->window_to_picture({80.0f, 45.0f}, {64, 48});
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x, 32.0f, 0.01f);
    EXPECT_NEAR(centre->y, 24.0f, 0.01f);
    const auto top_left = window->window_to_picture({20.0f, 0.0f}, {64, 48});
    ASSERT_TRUE(top_left.has_value());
    EXPECT_NEAR(top_left->x, 0.0f, 0.01f);
    EXPECT_NEAR(top_left->y, 48.0f, 0.01f);
    EXPECT_FALSE(window->window_to_picture({5.0f, 45.0f}, {64, 48}).has_value()) << "on the black bar";

    SDL_Event sent{};
    sent.type = SDL_USEREVENT;
    sent.user.code = 42;
    SDL_PushEvent(&sent);
    bool seen = false;
    window->poll_events([&](const SDL_Event& e) { seen = seen || (e.type == SDL_USEREVENT && e.user.code == 42); });
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace lumetta
