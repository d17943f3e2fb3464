/*
 * Checks, with a real file in a temporary folder, that a picture is loaded into a mesh's material
 * when its node becomes visible and dropped when it is hidden, and that a failed load is logged.
 */
#include <gtest/gtest.h>

#include "platform/engine_log.h"
#include "platform/files.h"
#include "platform/png_writer.h"
#include "platform/scene/render_components.h"
#include "platform/scene/texture_on_demand.h"
#include "platform/scene/world.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

TEST(texture_on_demand, a_picture_is_in_memory_only_while_its_node_shows) {
    testing::temp_folder dir;
    // Four RGB pixels, two to a row, hence the stride of 2 * 3 = 6 bytes.
    const std::uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::string error;
    ASSERT_TRUE(write_file_atomically(dir.path() / "pic.png", encode_png_rgb(rgb, 2, 2, 6, false), error)) << error;
    engine_log log;
    log.set_echo_to_stderr(false);
    world w(log);
    node* back = w.create_node("backdrop");
    // Hidden first, so that the component gets its file before it is ever enabled.
    back->set_active(false);
    node* plane = w.create_node("plane", back);
    auto& r = plane->add_component<mesh_renderer>();
    r.materials.emplace_back();
    plane->add_component<texture_on_demand>().file = dir.path() / "pic.png";
    EXPECT_EQ(r.materials[0].base_color_texture, nullptr);
    back->set_active(true);
    ASSERT_NE(r.materials[0].base_color_texture, nullptr);
    EXPECT_EQ(r.materials[0].base_color_texture->width, 2);
    back->set_active(false);
    EXPECT_EQ(r.materials[0].base_color_texture, nullptr);

    // Changed while hidden; the next showing reads the new path.
    plane->get<texture_on_demand>()->file = dir.path() / "missing.png";
    back->set_active(true);  // a picture that can't be read leaves the plane plain and says why
    EXPECT_EQ(r.materials[0].base_color_texture, nullptr);
    EXPECT_TRUE(log.contains("missing.png"));
}

}  // namespace
}  // namespace lumetta
