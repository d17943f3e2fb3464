// The character panel, its angle sections, the model choice, the pose list and the expression panel,
// driven as a user drives them: through the script's UI actions on the whole studio built from
// assets/, with its store in a temporary folder.
#include <gtest/gtest.h>

#include <memory>

#include "app/script_ui_actions.h"
#include "app/studio_app.h"
#include "core/bone_angle.h"
#include "character/girl.h"
#include "character/ui_bone_angle.h"
#include "character/ui_face.h"
#include "character/ui_girl.h"
#include "character/ui_model.h"
#include "core/sys.h"
#include "persistence/ui_save.h"
#include "platform/cloth/cloth_avatar.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

// Helpers for tests on the running studio. ui() takes a full path from the UI root, while the
// paths given to press, slide and act leave out the panel name. The order of opening and closing
// panels therefore matters to the tests.
struct character_panels : testing::running_studio {
    // Drags the character panel's list up, as a finger would, until the control is in view. The drag
    // starts in the captions' column, where no slider takes it.
    void scroll_into_view(const std::string& control_path) {
        node& view = ui("girl_panel/Content");
        // The position is checked before each drag, so the control must be in view after at most
        // 11 drags, which is 11 x 150 = 1650 scaled units of travel.
        for (int i = 0; i < 12; ++i) {
            const rect_area v = ui_area_screen(view), c = ui_area_screen(ui(control_path));
            // The control must fit wholly inside the view, not just touch it, so one taller than
            // the view would never pass.
            if (c.y >= v.y && c.y + c.h <= v.y + v.h) return;
            // Offsets and drag length are multiplied by the UI scale, so a drag covers the same
            // distance in panel units at any resolution.
            const float x = v.x + 20.0f * ui_scale(view), y = v.y + v.h * 0.3f;
            act("drag", std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x) + " " +
                            std::to_string(y + 150.0f * ui_scale(view)));
        }
        ADD_FAILURE() << control_path << " never came into view";
    }

    sys& hub() { return *app->hub(); }
    girl& model(const char* name) {
        for (girl* g : hub().m_girls)
            if (g->owner().name() == name) return *g;
        ADD_FAILURE() << "no model " << name;
        // Returns the current model so that the caller has a valid reference. The failure is
        // already recorded, so the test fails even though it runs on.
        return *hub().m_girl;
    }
    girl& wood() { return model("mannequin_wood"); }
    girl& porcelain() { return model("mannequin_porcelain"); }
    // The path must exist, since the result of find is dereferenced at once.
    node& ui(const std::string& path) { return *hub().m_ui_root->find(path); }
    ui_girl& girl_panel() { return *ui("girl_panel").get<ui_girl>(); }
    slider& slider_at(const std::string& path) { return *ui(path).get<slider>(); }
    std::string text_at(const std::string& path) { return ui(path).get<label>()->text; }
    // Returns child names in list order. Children marked destroy_pending are left out, so a list
    // that has just been refilled is not counted together with its outgoing rows.
    std::vector<std::string> rows(const std::string& list_path) {
        std::vector<std::string> names;
        for (const auto& c : ui(list_path).children())
            if (!c->destroy_pending()) names.push_back(c->name());
        return names;
    }
};

constexpr const char* head = "girl_panel/Content/List/head";

TEST_F(character_panels, opening_shows_the_current_models_angles_without_changing_them) {
    slider& head_y = slider_at(std::string(head) + "/Y");
    // Always 95 past the slider's limit, whatever that limit is: a maximum of 90 would give 185.
    const float beyond = head_y.max_value() + 95.0f;
    wood().m_head->m_angle = {4, beyond, -3};
    wood().body()->m_angle = {10, 20, 0};
    // Index 1 is the left eye and index 0 the right one, as the toggles and the section bindings
    // checked below show.
    wood().m_eyes[1]->set_enabled(false);

    press("tool/girl");
    EXPECT_EQ(text_at("girl_panel/Content/List/name"), hub().get_language(wood().m_id));
    EXPECT_EQ(head_y.value(), head_y.max_value());        // the slider shows its limit ...
    // Setting the slider to its limit while opening must not fire the handler that writes to the
    // model, or the angle would be cut to that limit.
    EXPECT_EQ(wood().m_head->m_angle, glm::vec3(4, beyond, -3));  // ... and the angle stays as it was
    EXPECT_EQ(slider_at("girl_panel/Content/List/body/Y").value(), 20.0f);
    EXPECT_FALSE(ui("girl_panel/Content/List/eye_L/on/Toggle").get<toggle>()->is_on());
    EXPECT_TRUE(ui("girl_panel/Content/List/eye_R/on/Toggle").get<toggle>()->is_on());

    scroll_into_view(std::string(head) + "/Z");
    slide("Content/List/head/Y", 30);
    // Only the moved axis changes. The 4 and -3 set at the start show that the handler does not
    // rebuild the other two from defaults.
    EXPECT_EQ(wood().m_head->m_angle, glm::vec3(4, 30, -3));
    scroll_into_view("girl_panel/Content/List/eye_R/X");
    slide("Content/List/eye_R/X", -12);
    EXPECT_EQ(wood().m_eyes[0]->m_angle.x, -12.0f);
    // The left eye stays at zero, which catches a section bound to the wrong eye.
    EXPECT_EQ(wood().m_eyes[1]->m_angle, glm::vec3(0.0f));
}

TEST_F(character_panels, the_switch_turns_the_override_off_and_on_and_the_sliders_show_its_angles) {
    press("tool/girl");
    scroll_into_view(std::string(head) + "/Z");
    slide("Content/List/head/Y", 30);
    act("toggle", "Content/List/head/on");
    EXPECT_FALSE(wood().m_head->enabled());
    EXPECT_EQ(wood().m_head->m_angle, glm::vec3(0.0f));  // switching off zeroes the override
    EXPECT_EQ(slider_at(std::string(head) + "/Y").value(), 0.0f);  // and the slider shows it
    act("toggle", "Content/List/head/on");
    EXPECT_TRUE(wood().m_head->enabled());
    // Switching back on starts from zero; the earlier 30 is not brought back.
    EXPECT_EQ(wood().m_head->m_angle, glm::vec3(0.0f));
}

TEST_F(character_panels, choosing_a_model_rebinds_the_sections_and_the_name_to_it) {
    press("tool/girl");
    press("Content/List/model");
    // This row belongs to the model panel, so the press depends on that panel having been opened
    // just before.
    press("Content/List/mannequin_porcelain");
    EXPECT_EQ(hub().m_girl, &porcelain());
    EXPECT_FALSE(wood().owner().active_self());
    EXPECT_TRUE(ui("model_panel").active_self());  // stays open until closed
    press("close");
    EXPECT_FALSE(ui("model_panel").active_self());
    EXPECT_EQ(text_at("girl_panel/Content/List/name"), hub().get_language(porcelain().m_id));
    // Each section holds a pointer to the override it edits, so comparing pointers proves that it
    // was moved to the new model and does not merely show equal numbers.
    EXPECT_EQ(girl_panel().m_head->m_angle, porcelain().m_head);
    EXPECT_EQ(girl_panel().m_right_eye->m_angle, porcelain().m_eyes[0]);
    EXPECT_EQ(girl_panel().m_left_eye->m_angle, porcelain().m_eyes[1]);

    scroll_into_view(std::string(head) + "/Y");
    slide("Content/List/head/Y", 20);
    EXPECT_EQ(porcelain().m_head->m_angle.y, 20.0f);
    // The hidden model stays at 0. A handler left over from before the switch would have written
    // 20 here as well.
    EXPECT_EQ(wood().m_head->m_angle.y, 0.0f);

    // A name that matches no model hides them all; the panel stays on the unchanged current one.
    ui("model_panel").get<ui_model>()->model("nobody");
    // The call goes straight to the panel's method, because no row carries a name that matches
    // nothing.
    EXPECT_FALSE(wood().owner().active_self());
    EXPECT_FALSE(porcelain().owner().active_self());
    EXPECT_EQ(hub().m_girl, &porcelain());
    EXPECT_EQ(girl_panel().m_body->m_angle, porcelain().body());
}

// The outfit switch is a view setting over every model, a model shown later included.
TEST_F(character_panels, the_outfit_switch_undresses_and_dresses_every_model_and_shows_its_state) {
    // Counts the clothing parts whose own active flag is set. That flag does not depend on the
    // model being shown, so the count also works for a hidden model.
    auto dressed = [](girl& g) {
        const cloth_avatar& avatar = *g.owner().get<cloth_avatar>();
        int shown = 0;
        for (int handle : avatar.parts()) shown += avatar.part(handle)->active_self() ? 1 : 0;
        return shown;
    };
    const auto parts = static_cast<int>(wood().owner().get<cloth_avatar>()->parts().size());
    // Guards the later comparisons: with no parts at all, "dressed" and "undressed" would both
    // count 0 and the test would prove nothing.
    ASSERT_EQ(parts, 2);  // the top and the skirt
    const std::string outfit = "girl_panel/Content/List/outfit/Toggle";
    press("tool/girl");
    EXPECT_TRUE(ui(outfit).get<toggle>()->is_on());
    EXPECT_FALSE(text_at("girl_panel/Content/List/outfit/label").empty());

    act("toggle", "Content/List/outfit/Toggle");
    EXPECT_EQ(dressed(wood()), 0);
    // The porcelain model has not been shown yet, but the switch reaches it as well.
    EXPECT_EQ(dressed(porcelain()), 0);
    EXPECT_FALSE(ui(outfit).get<toggle>()->is_on());
    press("Content/List/model");
    press("Content/List/mannequin_porcelain");
    press("close");
    EXPECT_FALSE(ui(outfit).get<toggle>()->is_on()) << "a model switch keeps the setting";
    EXPECT_EQ(dressed(porcelain()), 0) << "a model shown for the first time takes the setting";

    act("toggle", "Content/List/outfit/Toggle");
    EXPECT_EQ(dressed(porcelain()), parts);
    // Wood is hidden by now, and dressing must still reach it.
    EXPECT_EQ(dressed(wood()), parts);
    EXPECT_TRUE(ui(outfit).get<toggle>()->is_on());
}

TEST_F(character_panels, a_record_that_switches_the_model_while_the_panel_is_open_rebinds_it) {
    // The record is saved with porcelain current, then the studio goes back to wood before the
    // panel opens. Loading therefore has to change the model under an open panel.
    hub().set_model("mannequin_porcelain");
    app->frame();
    ASSERT_TRUE(app->save_panel()->save("porcelain scene"));
    hub().set_model("mannequin_wood");
    app->frame();
    press("tool/girl");
    // Confirms the starting point. Without it, a panel that was already bound to porcelain would
    // pass the checks after the load.
    ASSERT_EQ(girl_panel().m_body->m_angle, wood().body());

    ASSERT_TRUE(app->save_panel()->load("porcelain scene"));
    app->frame();
    EXPECT_EQ(hub().m_girl, &porcelain());
    EXPECT_EQ(girl_panel().m_body->m_angle, porcelain().body());
    EXPECT_EQ(text_at("girl_panel/Content/List/name"), hub().get_language(porcelain().m_id));
    scroll_into_view(std::string(head) + "/Y");
    slide("Content/List/head/Y", 15);
    EXPECT_EQ(porcelain().m_head->m_angle.y, 15.0f);
    EXPECT_EQ(wood().m_head->m_angle, glm::vec3(0.0f));  // never edits the hidden model
}

TEST_F(character_panels, repointing_a_section_runs_no_earlier_handler_and_a_gone_override_is_left_alone) {
    press("tool/girl");
    scroll_into_view(std::string(head) + "/Z");
    ui_bone_angle& section = *girl_panel().m_head;
    // A value of 50 puts the slider well away from zero, so repointing the section is likely to
    // move it and would set off a handler still tied to wood.
    wood().m_head->m_angle = {0, 50, 0};
    section.angle();
    bone_angle& backdrop = *hub().m_back_root->get<bone_angle>();
    const glm::vec3 backdrop_before = backdrop.m_angle;

    // Changing the pointer alone does not rebind; the call to angle() that follows attaches the
    // sliders to the new target.
    section.m_angle = &backdrop;
    section.angle();
    EXPECT_EQ(wood().m_head->m_angle, glm::vec3(0, 50, 0));
    // The new target must not be written either: binding only reads the angle, and the first write
    // comes from the user's slide below.
    EXPECT_EQ(backdrop.m_angle, backdrop_before);
    slide("Content/List/head/Y", -25);
    EXPECT_EQ(backdrop.m_angle.y, -25.0f);
    EXPECT_EQ(wood().m_head->m_angle, glm::vec3(0, 50, 0));

    // Bound to a light that is then deleted: showing the section again must not reach it, and
    // the user's slider moves go nowhere.
    node* light_node = hub().m_light_root->child(0);
    ASSERT_NE(light_node, nullptr);
    section.m_angle = light_node->get<bone_angle>();
    section.angle();
    app->scene().destroy(light_node);
    // The frame lets the deletion take effect before the section is shown again.
    app->frame();
    ui(head).set_active(false);
    ui(head).set_active(true);
    // Showing the section again has to notice that its target is gone and clear the pointer, so
    // that later slider moves have nothing to write to.
    EXPECT_EQ(section.m_angle, nullptr);
    slide("Content/List/head/Y", 10);
    // With no target left, the section must not fall back to the head it was bound to at first.
    EXPECT_EQ(wood().m_head->m_angle, glm::vec3(0, 50, 0));
}

TEST_F(character_panels, the_pose_list_shows_the_last_pose_first_by_name_and_a_row_plays_its_pose) {
    // A copy, so the expected order does not change with the model. Three poses are needed: one
    // current, one to choose and one that is never chosen, for comparing colours.
    const std::vector<std::string> poses = wood().m_posers;
    ASSERT_GE(poses.size(), 3u);
    wood().poser(poses[0]);
    press("tool/girl");
    press("Content/List/poser");
    // The model's order turned round: poses a, b, c must appear as c, b, a.
    const std::vector<std::string> reversed(poses.rbegin(), poses.rend());
    EXPECT_EQ(rows("pose_panel/Content/List"), reversed);
    // Rows and the current pose read as display names; nodes and the model keep the identifiers.
    EXPECT_EQ(text_at("pose_panel/Content/List/" + poses[1] + "/label"), hub().display_name(poses[1]));
    // Makes the label check meaningful. If the display name equalled the identifier, a row showing
    // the raw identifier would pass too.
    EXPECT_NE(hub().display_name(poses[1]), poses[1]);
    EXPECT_EQ(text_at("pose_panel/name_poser"), hub().display_name(poses[0]));
    auto row_color = [&](const std::string& pose) { return ui("pose_panel/Content/List/" + pose).get<image>()->color; };
    EXPECT_NE(row_color(poses[0]), row_color(poses[1]));  // the current pose stands out

    press("Content/List/" + poses[1]);
    EXPECT_EQ(wood().m_poser, poses[1]);
    EXPECT_EQ(text_at("pose_panel/name_poser"), hub().display_name(poses[1]));
    // Row 2 was never current, so it gives the ordinary colour. The former pose must have gone
    // back to it, and the new one must differ from it.
    EXPECT_EQ(row_color(poses[0]), row_color(poses[2]));
    EXPECT_NE(row_color(poses[1]), row_color(poses[2]));

    // Reopened after a model change, the list is the new model's.
    press("close");
    press("Content/List/model");
    press("Content/List/mannequin_porcelain");
    press("close");
    // Added while the pose list is closed. It is the last pose of the model, so a list built
    // afresh on opening has to show it first.
    porcelain().m_posers.push_back("wave");
    press("Content/List/poser");
    EXPECT_EQ(rows("pose_panel/Content/List").front(), "wave");
    EXPECT_EQ(rows("pose_panel/Content/List").size(), porcelain().m_posers.size());
}

TEST_F(character_panels, expression_rows_show_display_names_set_every_mesh_and_restart_shows_at_once) {
    skinned_mesh& reference = *wood().m_meshs[0];
    // Shapes 2 and 3 are used by index below, so at least four are needed.
    ASSERT_GE(reference.blend_shape_count(), 4);
    reference.blend_shape_names[3] = "grin";  // shorter than the models' prefix: shown whole
    // Set before the panel opens, so row 2 has to pick up the 30 from the model.
    wood().set_blend(2, 30);
    press("tool/girl");
    press("Content/List/face");

    const std::vector<std::string> names = rows("face_panel/Content/Rows/List");
    ASSERT_EQ(names.size(), static_cast<std::size_t>(reference.blend_shape_count()));
    for (int i = 0; i < reference.blend_shape_count(); ++i) {
        // Rows are named by shape index and the readable name is only in the tag, so a changed
        // label does not alter a row's path.
        EXPECT_EQ(names[static_cast<std::size_t>(i)], std::to_string(i));
        // A shape without a display name shows its identifier.
        const std::string expected = i == 3 ? "grin" : hub().display_name(reference.blend_shape_name(i).substr(24));
        EXPECT_EQ(text_at("face_panel/Content/Rows/List/" + std::to_string(i) + "/tag"), expected);
    }
    EXPECT_EQ(slider_at("face_panel/Content/Rows/List/2/value").value(), 30.0f);

    slide("Content/Rows/List/3/value", 55);
    // The rows are built from the first mesh, but a move must set the weight on every mesh of the
    // model, or parts of the figure would show different expressions.
    for (const skinned_mesh* m : wood().m_meshs) EXPECT_EQ(m->weight(3), 55.0f);
    EXPECT_EQ(wood().get_blend(2), 30.0f);

    press("Content/List/restart");
    for (int i = 0; i < reference.blend_shape_count(); ++i) EXPECT_EQ(wood().get_blend(i), 0.0f) << i;
    // The slider has to fall to 0 while the panel is still open, not just after it is reopened.
    EXPECT_EQ(slider_at("face_panel/Content/Rows/List/3/value").value(), 0.0f);

    press("close");
    press("Content/List/face");
    // Opening a second time must replace the rows. Adding to the old ones would double the count.
    EXPECT_EQ(rows("face_panel/Content/Rows/List").size(), names.size());
    EXPECT_EQ(slider_at("face_panel/Content/Rows/List/3/value").value(), 0.0f);
}

TEST_F(character_panels, a_mesh_without_blend_shapes_gives_no_rows_and_the_buttons_still_work) {
    // Only the first mesh is emptied, which is enough because the row list is taken from it.
    wood().m_meshs[0]->set_blend_shapes({}, {});
    press("tool/girl");
    press("Content/List/face");
    EXPECT_TRUE(rows("face_panel/Content/Rows/List").empty());
    // Restart has no sliders to refresh here and must cope with the empty list.
    press("Content/List/restart");
    press("close");
    EXPECT_FALSE(ui("face_panel").active_self());
}

TEST(expression_row_label, drops_the_24_character_prefix_counting_characters) {
    struct tcase {
        std::string name, label;
    };
    // Exactly 24 characters leave an empty label, and 23 are kept whole. The prefix is not
    // compared by its text: the last case drops 24 other characters. Those take 48 bytes, so
    // cutting 24 bytes would wrongly leave 12 of them in front of the name.
    const std::vector<tcase> cases = {
        {"lumetta_mannequin_faces_smile", "smile"},
        {"lumetta_mannequin_faces_", ""},
        {"lumetta_mannequin_faces", "lumetta_mannequin_faces"},  // 23: shown whole
        {"smile", "smile"},
        {"", ""},
        // 24 two-byte characters, then the name.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xE7\xAC\x91",
         "\xE7\xAC\x91"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui_face::row_label(c.name), c.label) << c.name;
}

}  // namespace
}  // namespace lumetta
