/*
 * Starts the studio headless, renders its default scene and judges the outcome from the pixels
 * read back. One test builds its own app and looks for contrast between figure and backdrop. The
 * others share a fixture that holds one view and takes a new picture after each change to the
 * effect profile or the ambient light. The app is started before a view is created from it, and
 * pixels are read only after a render.
 */
#include <gtest/gtest.h>

#include "app/studio_app.h"
#include "app/studio_view.h"
#include "character/girl.h"
#include "core/sys.h"
#include "platform/render/renderer.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "support/running_studio.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

TEST(studio_render, the_default_scene_shows_the_mannequin_in_front_of_the_backdrop) {
    // Declared before the app, so the folder is destroyed after the app that keeps its data there.
    testing::temp_folder data;
    command_line cl;
    cl.headless = true;
    cl.data = data.path();
    studio_app app(cl);
    app.log().set_echo_to_stderr(false);
    ASSERT_TRUE(app.init({480, 270}));
    app.frame();
    std::string error;
    auto view = studio_view::create(app, true, error);
    ASSERT_NE(view, nullptr) << error;
    view->render(true);
    const glm::ivec2 size = view->size();
    const auto rgba = view->scene_renderer().read_screen_rgba();
    // The figure stands in the middle; the backdrop behind her is smooth grey paper. Her column
    // must differ clearly from the same rows a quarter of the width to the side.
    auto luma_at = [&](int x, int y) {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size.x + x) * 4];
        return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    };
    float differs = 0;
    // Takes the largest gap found on any sampled row, so one clearly different row is enough. With
    // 270 rows, y runs from 67 to 199 in steps of 4.
    for (int y = size.y / 4; y < size.y * 3 / 4; y += 4)
        differs = std::max(differs, std::abs(luma_at(size.x / 2, y) - luma_at(size.x / 4, y)));
    EXPECT_GT(differs, 12.0f);
}

}  // namespace
}  // namespace lumetta

namespace lumetta {
namespace {

struct default_scene_picture : testing::running_studio {
    default_scene_picture() { native = {480, 270}; }
    std::unique_ptr<studio_view> view;
    void SetUp() override {
        running_studio::SetUp();
        std::string error;
        view = studio_view::create(*app, true, error);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with a null view.
        ASSERT_NE(view, nullptr) << error;
        app->services().screen.set_resolution(400, 225, true);  // small and quick; the look is the same
        app->frame();
    }
    std::vector<std::uint8_t> picture() {
        view->render(true);
        return view->scene_renderer().read_screen_rgba();
    }
    static double mean_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        double sum = 0;
        // Alpha bytes count in the mean too. A change of 2 in one of the four bytes of every pixel
        // gives exactly 0.5, which the effect test below does not accept.
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
        return a.empty() ? 0.0 : sum / static_cast<double>(a.size());
    }
};

TEST_F(default_scene_picture, each_effect_switched_on_changes_the_picture) {
    post_profile& profile = sys::_instance->m_volume->profile;
    struct row {
        const char* effect;
        bool* active;
    };
    const row rows[] = {{"colour adjustments", &profile.color->active}, {"bloom", &profile.bloom->active},
                        {"depth of field", &profile.depth->active}, {"white balance", &profile.white->active},
                        {"vignette", &profile.vignette->active}};
    // Everything is off for the reference picture, and each effect goes off again after its turn,
    // so a difference can come only from the one being tested.
    for (const row& r : rows) *r.active = false;
    const auto plain = picture();
    for (const row& r : rows) {
        *r.active = true;
        EXPECT_GT(mean_difference(plain, picture()), 0.5) << r.effect << " at its shipped values changes nothing";
        *r.active = false;
    }
}

TEST_F(default_scene_picture, the_ambient_colour_reaches_the_studio_wall) {
    ASSERT_NE(sys::_instance->m_back, nullptr);
    ASSERT_EQ(sys::_instance->m_back->name(), "studio");
    world& w = app->scene();
    w.ambient_color = {0, 0, 0, 1};
    const auto dark = picture();
    w.ambient_color = {1, 0.2f, 0.2f, 1};
    const auto red = picture();
    // The wall fills the top corners of the picture: they turn red with the ambient light.
    auto red_minus_green = [](const std::vector<std::uint8_t>& p, std::size_t px) { return int(p[px * 4]) - int(p[px * 4 + 1]); };
    const std::size_t width = static_cast<std::size_t>(view->size().x);
    // At 400 by 225 this is 90000 - 100 - 6000 = 83900, which is row 209, column 300. It relies on
    // the last rows of the buffer being the top of the picture.
    const std::size_t corner = dark.size() / 4 - width / 4 - width * 15;  // near the top, a quarter in from the right
    // Comparing red minus green with the dark picture cancels any tint the wall has without
    // ambient light.
    EXPECT_GT(red_minus_green(red, corner), red_minus_green(dark, corner) + 10);
}

}  // namespace
}  // namespace lumetta
