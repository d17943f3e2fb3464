// Pictures in the pose list: the rows are there the moment the list opens, the pictures come one
// frame at a time, each shows the figure in its pose framed on it, and making one leaves the
// figure and the scene exactly as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "app/studio_view.h"
#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/pose_library.h"
#include "character/pose_thumbnails.h"
#include "character/ui_poser.h"
#include "core/sys.h"
#include "persistence/ui_save.h"
#include "platform/mesh.h"
#include "platform/scene/node.h"
#include "platform/ui/image.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

struct pose_thumbnail_list : testing::running_studio {
    std::unique_ptr<studio_view> view;
    pose_thumbnail_list() { native = {480, 216}; }
    void SetUp() override {
#ifndef LUMETTA_WITH_GL
        GTEST_SKIP() << "the pose list's pictures need the renderer, which this build leaves out";
#endif
        running_studio::SetUp();
        std::string error;
        view = studio_view::create(*app, true, error);
        ASSERT_NE(view, nullptr) << error;
        studio_view::install_render_services(app->services(), [this] { return view.get(); }, false);
    }
    void TearDown() override {
        if (app) app->services().render = {};
    }
    girl& model() { return *sys::_instance->m_girl; }
    girl_pose& pose() { return *model().owner().get<girl_pose>(); }
    node& panel() { return *app->scene().root().find("studio/ui/pose_panel"); }
    const pose_thumbnails& thumbnails() { return panel().get<ui_poser>()->thumbnails(); }
    std::string record() {
        std::string error;
        std::string r = app->save_panel()->build_record(error);
        EXPECT_EQ(error, "");
        return r;
    }
    std::map<std::string, glm::vec3> joint_positions() {
        std::map<std::string, glm::vec3> out;
        const auto walk = [&](auto&& self, const node& n) -> void {
            out[n.path()] = n.world_position();
            for (const auto& c : n.children()) self(self, *c);
        };
        walk(walk, model().owner());
        return out;
    }
    // Which components run, under the model (a simulated skirt swaps its drawn mesh for a picture).
    std::map<const component*, bool> running_parts() {
        std::map<const component*, bool> out;
        const auto walk = [&](auto&& self, const node& n) -> void {
            for (const auto& c : n.components()) out[c.get()] = c->enabled() && c->running();
            for (const auto& c : n.children()) self(self, *c);
        };
        walk(walk, model().owner());
        return out;
    }
    void save_user_pose(const std::string& name, const std::string& joint, glm::vec3 angles) {
        pose_state p;
        p.joints[joint] = angles;
        std::string error;
        ASSERT_TRUE(pose_library(app->store()).save(name, p, error)) << error;
    }
};

TEST_F(pose_thumbnail_list, rows_show_at_once_and_pictures_fill_in_one_a_frame) {
    save_user_pose("wave", "upper_arm_L", {10, 20, 90});
    press("tool/girl");
    press("girl_panel/Content/List/poser");  // the list opens, and one frame runs
    const int rows = static_cast<int>(panel().find("Content/List")->child_count());
    ASSERT_GE(rows, 4);
    EXPECT_LE(thumbnails().renders(), 1);
    EXPECT_GE(thumbnails().rows_waiting(), rows - 1);
    int last = thumbnails().renders();
    for (int frame = 0; frame < rows + 5 && thumbnails().rows_waiting() > 0; ++frame) {
        app->frame();
        EXPECT_LE(thumbnails().renders() - last, 1) << "more than one picture in frame " << frame;
        last = thumbnails().renders();
    }
    // Rows scrolled out of view wait for the user to scroll to them; those in view all have pictures.
    const node* first = panel().find("Content/List")->child(0);
    const image* picture = first->find("thumbnail")->get<image>();
    ASSERT_TRUE(picture->texture);
    EXPECT_EQ(picture->texture->width, pose_thumbnails::size_px);
    EXPECT_EQ(picture->texture->rgba.size(), std::size_t(pose_thumbnails::size_px * pose_thumbnails::size_px * 4));

    // Reopening draws nothing again: the pictures are kept (the rows themselves are new).
    const std::shared_ptr<image_data> kept_first = picture->texture;
    press("pose_panel/close");
    const int before = thumbnails().renders();
    press("girl_panel/Content/List/poser");
    app->frame();
    EXPECT_EQ(thumbnails().renders(), before);

        EXPECT_EQ(panel().find("Content/List")->child(0)->find("thumbnail")->get<image>()->texture, kept_first);
}

TEST_F(pose_thumbnail_list, making_a_picture_leaves_the_figure_and_the_scene_as_they_were) {
    save_user_pose("kick", "thigh_R", {70, 0, 0});
    pose().turn("upper_arm_R", {10, -20, -90});
    press("tool/girl");
    press("girl_panel/Content/List/poser");
    press("pose_panel/Content/List/sit");  // mid cross-fade from here on
    node* list = panel().find("Content/List");
    std::map<std::string, std::shared_ptr<image_data>> drawn;
    // Each case: a picture made in the middle of a frame, between two looks at the figure.
    for (const char* row : {"stand", "lie", "mine:kick"}) {
        SCOPED_TRACE(row);
        pose_thumbnails pictures;
        node* at = list->child(0);  // a row in view hosts the picture
        if (std::string(row).starts_with("mine:"))
            pictures.add_user_row(*at, "kick", *pose_library(app->store()).load("kick"), "x");
        else
            pictures.add_shipped_row(*at, row);
        const std::string record_before = record();
        const auto joints_before = joint_positions();
        const pose_state state_before = pose().capture();
        const auto parts_before = running_parts();
        pictures.step(panel(), &model());
        EXPECT_EQ(pictures.renders(), 1);
        EXPECT_EQ(record(), record_before);
        EXPECT_EQ(pose().capture(), state_before);
        EXPECT_EQ(running_parts(), parts_before);
        drawn[row] = at->child(at->child_count() - 1)->get<image>()->texture;  // this case's picture
        ASSERT_TRUE(drawn[row]);
        ASSERT_EQ(drawn[row]->width, pose_thumbnails::size_px);
        // The figure fills a good part of the square: not a picture of the empty backdrop colour.
        // Framed on the posed figure, standing or lying: whole (clear of every edge) and filling
        // the square along its longer side.
        constexpr int size = pose_thumbnails::size_px;
        const std::uint8_t* corner = drawn[row]->rgba.data();
        int figure = 0;
        glm::ivec2 lo(size), hi(-1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::uint8_t* p = &drawn[row]->rgba[static_cast<std::size_t>(y * size + x) * 4];
                if (std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) <= 24) continue;
                ++figure;
                lo = glm::min(lo, glm::ivec2(x, y));
                hi = glm::max(hi, glm::ivec2(x, y));
            }
        EXPECT_GT(figure, size * size / 20);
        EXPECT_GT(lo.x, 0);
        EXPECT_GT(lo.y, 0);
        EXPECT_LT(hi.x, size - 1);
        EXPECT_LT(hi.y, size - 1);
        EXPECT_GE(std::max(hi.x - lo.x, hi.y - lo.y) + 1, size * 3 / 4) << "figure from " << lo.x << "," << lo.y
                                                                          << " to " << hi.x << "," << hi.y;
        const auto joints_after = joint_positions();
        ASSERT_EQ(joints_after.size(), joints_before.size());
        for (const auto& [path, p] : joints_before) EXPECT_EQ(joints_after.at(path), p) << path;
        app->frame();
    }
    // Each picture shows its own pose.
    EXPECT_NE(drawn["stand"]->rgba, drawn["lie"]->rgba);
    EXPECT_NE(drawn["stand"]->rgba, drawn["mine:kick"]->rgba);
}

TEST_F(pose_thumbnail_list, pictures_are_kept_per_model_and_pose_and_a_pose_saved_anew_is_drawn_anew) {
    press("tool/girl");
    press("girl_panel/Content/List/poser");
    node* host = panel().find("Content/List")->child(0);
    pose_state raised;
    raised.joints["upper_arm_L"] = {10, 20, 90};
    pose_state lowered = raised;
    lowered.joints["upper_arm_L"] = {10, 20, 30};
    pose_thumbnails pictures;
    struct step_case {
        const char* what;
        const pose_state* pose;
        bool other_model;
        int renders_after;
    };
    const step_case cases[] = {
        {"first time", &raised, false, 1},
        {"same pose again", &raised, false, 1},
        {"saved again with other angles", &lowered, false, 2},
        {"the other model", &lowered, true, 3},
    };
    girl* first_model = &model();
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.other_model) {
            press("pose_panel/close");
            press("girl_panel/Content/List/model");
            press("model_panel/Content/List/mannequin_porcelain");
            press("model_panel/close");
            press("girl_panel/Content/List/poser");
            host = panel().find("Content/List")->child(0);
            ASSERT_NE(&model(), first_model);
        }
        pictures.clear_rows();
        pictures.add_user_row(*host, "wave", *c.pose, pose_library::to_text(*c.pose));
        pictures.step(panel(), &model());
        EXPECT_EQ(pictures.renders(), c.renders_after);
        EXPECT_EQ(pictures.rows_waiting(), 0);
    }
}

}  // namespace
}  // namespace lumetta
