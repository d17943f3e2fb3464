#include <gtest/gtest.h>

#include "app/studio_app.h"
#include "app/studio_view.h"
#include "character/girl.h"
#include "core/sys.h"
#include "platform/render/renderer.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

TEST(studio_render, the_default_scene_shows_the_mannequin_in_front_of_the_backdrop) {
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
    for (int y = size.y / 4; y < size.y * 3 / 4; y += 4)
        differs = std::max(differs, std::abs(luma_at(size.x / 2, y) - luma_at(size.x / 4, y)));
    EXPECT_GT(differs, 12.0f);
}

}  // namespace
}  // namespace lumetta
