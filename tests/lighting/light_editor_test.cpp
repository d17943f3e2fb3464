// The light editor on the shipped layout: which controls each light type gets, every control
// writing into the live light (and binding writing nothing), shadows, position, angles, colour,
// delete, the editor outliving its light, and opening it by tapping a light in the 3D view.
#include <cmath>
#include <functional>

#include "core/bone_angle.h"
#include "studio/ui_player.h"
#include "light_fixture.h"
#include "platform/physics/collider.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_view.h"

namespace lumetta {
namespace {

using testing::light_panels;

TEST_F(light_panels, each_light_type_shows_the_controls_that_fit_it) {
    struct row {
        int template_index;
        const char* name;
        bool range, angle, cone;
    };
    const row rows[] = {
        {0, "Point light", true, false, false},
        {1, "Spot light", true, true, true},
        {2, "Directional light", false, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        edit_new(r.template_index);
        EXPECT_TRUE(shown("light_panel"));
        EXPECT_EQ(text_at(in_editor("name")), std::string(r.name) + " 1");  // the first of its type
        EXPECT_EQ(shown(in_editor("range")), r.range);
        EXPECT_EQ(shown(in_editor("angle")), r.angle);
        EXPECT_EQ(shown(in_editor("in_out")), r.cone);
        for (const char* always : {"intensity", "color", "shadow", "position", "careful_pos", "delect"})
            EXPECT_TRUE(shown(in_editor(always))) << always;
    }
}

TEST_F(light_panels, without_a_light_the_editor_is_neither_bound_nor_shown) {
    editor->init(nullptr);
    s.frames(1);
    EXPECT_FALSE(shown("light_panel"));
    EXPECT_EQ(editor->live_light(), nullptr);
}

TEST_F(light_panels, every_control_writes_into_the_light_it_was_opened_on) {
    light* before = edit_new(1);
    light* spot = edit_new(1);  // the editor now belongs to this one
    const light untouched = *before;
    struct row {
        const char* slider;
        float value;
        std::function<float()> read;
    };
    const row rows[] = {
        {"intensity/intensity", 4.5f, [&] { return spot->intensity; }},
        {"shadow/shadow intensity", 0.3f, [&] { return spot->shadow_strength; }},
        {"range/range", 6.0f, [&] { return spot->range_m; }},
        {"in_out/A", 60.0f, [&] { return spot->spot_angle_deg; }},
        {"in_out/B", 35.0f, [&] { return spot->inner_spot_angle_deg; }},
    };
    for (const row& r : rows) {
        ui.slide(in_editor(r.slider), r.value);
        EXPECT_NEAR(r.read(), r.value, 1e-4f) << r.slider;
    }
    EXPECT_EQ(before->intensity, untouched.intensity);
    EXPECT_EQ(before->range_m, untouched.range_m);
    EXPECT_EQ(before->spot_angle_deg, untouched.spot_angle_deg);
}

TEST_F(light_panels, binding_shows_values_outside_a_range_clamped_but_leaves_the_light_alone) {
    light* l = s.hub->add_light(1);
    l->intensity = 14.0f;      // above the slider's 10
    l->range_m = 35.0f;        // above 20
    l->spot_angle_deg = 0.0f;  // at the lower end
    editor->init(l);
    s.frames(2);
    EXPECT_EQ(ui.get<slider>(in_editor("intensity/intensity"))->value(), 10.0f);
    EXPECT_EQ(ui.get<slider>(in_editor("range/range"))->value(), 20.0f);
    EXPECT_EQ(l->intensity, 14.0f);
    EXPECT_EQ(l->range_m, 35.0f);
    EXPECT_EQ(l->spot_angle_deg, 0.0f);
}

TEST_F(light_panels, the_shadow_switch_shows_any_shadow_as_on_and_writes_only_none_and_soft) {
    light* l = s.hub->add_light(0);
    l->shadows = shadow_mode::hard;
    editor->init(l);
    s.frames(1);
    toggle* sw = ui.get<toggle>(in_editor("shadow/shadow/Toggle"));
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->is_on());
    EXPECT_EQ(l->shadows, shadow_mode::hard);  // opening changed nothing
    ui.press(in_editor("shadow/shadow/Toggle"));
    EXPECT_EQ(l->shadows, shadow_mode::none);
    ui.press(in_editor("shadow/shadow/Toggle"));
    EXPECT_EQ(l->shadows, shadow_mode::soft);
}

TEST_F(light_panels, position_sliders_set_world_coordinates_and_the_pad_moves_the_light) {
    s.light_root->set_local_position({1, 0, 0});
    light* l = edit_new(0);
    node& n = l->owner();
    const glm::vec3 start = n.world_position();
    EXPECT_NEAR(ui.get<slider>(in_editor("position/X"))->value(), start.x, 1e-4f);
    ui.slide(in_editor("position/X"), 2.0f);
    EXPECT_NEAR(n.world_position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(n.local_position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(n.world_position().y, start.y, 1e-5f);
    EXPECT_NEAR(n.world_position().z, start.z, 1e-5f);

    ui.press(in_editor("careful_pos"));
    EXPECT_TRUE(shown("careful_pos"));
    EXPECT_TRUE(shown("light_panel"));  // the pad opens over the editor
    EXPECT_EQ(pad->m_target, &n);
    const rect_area area = ui_area_screen(*ui.at("careful_pos/area"));
    ui.drag(area.center(), area.center() + glm::vec2(area.w, 0));  // to the right edge: half a unit
    EXPECT_NEAR(n.local_position().x, 0.5f, 1e-3f);
    // The editor stays open under the pad and its sliders follow the light.
    EXPECT_NEAR(ui.get<slider>(in_editor("position/X"))->value(), 1.5f, 1e-4f);
}

TEST_F(light_panels, the_angle_group_edits_the_lights_own_override) {
    light* first = edit_new(2);
    light* l = edit_new(1);
    ui.slide(in_editor("angle/Y"), 45.0f);
    EXPECT_NEAR(l->owner().get<bone_angle>()->m_angle.y, 45.0f, 1e-3f);
    EXPECT_EQ(first->owner().get<bone_angle>()->m_angle.y, 0.0f);
}

TEST_F(light_panels, the_colour_swatch_opens_the_picker_over_the_editor_which_stays_behind_it) {
    light* l = edit_new(0);
    l->color = {1, 0.5f, 0.25f, 1};
    ui.press(in_editor("color/color"));
    EXPECT_TRUE(shown("light_panel"));
    EXPECT_FALSE(shown("light_list"));
    EXPECT_TRUE(shown("color_picker"));
    EXPECT_EQ(picker->color(), l->color);
    picker->set_color({0.2f, 0.4f, 1, 1});  // a user's change in the picker
    EXPECT_EQ(l->color, glm::vec4(0.2f, 0.4f, 1, 1));
    EXPECT_EQ(ui.get<image>(in_editor("color/color"))->color, glm::vec4(0.2f, 0.4f, 1, 1));
    ui.press("color_picker/close");
    EXPECT_FALSE(shown("color_picker"));
    EXPECT_TRUE(shown("light_panel"));
    EXPECT_EQ(ui.get<image>(in_editor("color/color"))->color, glm::vec4(0.2f, 0.4f, 1, 1));
}

// Whatever rows a light type hides, the list scrolled to its end shows the whole delete button with
// its caption, inside the panel's view.
TEST_F(light_panels, delete_can_be_scrolled_fully_into_view_for_every_light_type) {
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        edit_new(type);
        node& view = *ui.at("light_panel/Content");
        scroll_view& list = *view.get<scroll_view>();
        list.scroll_units = 1e6f;  // as far as a finger can drag it
        list.apply();
        const rect_area frame = ui_area_screen(view), button = ui_area_screen(*ui.at(in_editor("delect")));
        EXPECT_GE(button.y, frame.y - 0.5f);
        EXPECT_LE(button.y + button.h, frame.y + frame.h + 0.5f);
        EXPECT_FALSE(text_at(in_editor("delect/label")).empty());
        list.scroll_to_top();
    }
}

TEST_F(light_panels, delete_closes_the_editor_and_the_pad_and_removes_the_light_at_the_frame_end) {
    light* l = edit_new(1);
    const std::uint64_t id = l->owner().id();
    ui.press(in_editor("careful_pos"));
    ASSERT_TRUE(shown("careful_pos"));
    const std::size_t lights = s.light_count();
    ui.press(in_editor("delect"));
    EXPECT_EQ(s.w->find_node(id), nullptr);
    EXPECT_EQ(s.light_count(), lights - 1);
    EXPECT_FALSE(shown("light_panel"));
    EXPECT_FALSE(shown("careful_pos"));
}

// The light goes while the editor, the pad and the picker still hold it: every handler left over
// must write nowhere (the sanitizer build catches a write into a freed light), and the editor
// works again on the next light it is opened on.
TEST_F(light_panels, the_editor_outlives_its_light_being_deleted_or_the_scene_reloaded) {
    struct row {
        const char* how;
        std::function<void(light&)> remove;
    };
    const row rows[] = {
        {"deleted", [&](light& l) { s.w->destroy(&l.owner()); }},
        {"scene reloaded", [&](light&) { ASSERT_TRUE(s.save->load("staged")); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.how);
        s.hub->remove_child(s.light_root);
        s.frames(1);
        light* l = edit_new(1);
        ASSERT_TRUE(s.save->save("staged"));
        slider* intensity = ui.get<slider>(in_editor("intensity/intensity"));
        toggle* shadow = ui.get<toggle>(in_editor("shadow/shadow/Toggle"));
        slider* x = ui.get<slider>(in_editor("position/X"));
        ui.press(in_editor("careful_pos"));
        ui.press(in_editor("color/color"));  // the picker now writes into this light
        ASSERT_TRUE(shown("color_picker"));

        r.remove(*l);
        s.frames(2);
        EXPECT_FALSE(shown("light_panel"));
        struct state {
            light* l;
            float intensity;
            shadow_mode shadows;
            glm::vec4 color;
            glm::vec3 position;
        };
        std::vector<light*> now;
        s.light_root->get_all_in_children<light>(now, true);
        std::vector<state> kept;
        for (light* each : now)
            kept.push_back({each, each->intensity, each->shadows, each->color, each->owner().local_position()});

        intensity->set_value(7.0f);
        shadow->flip();
        x->set_value(-3.0f);
        picker->set_color({1, 0, 0, 1});
        picker->close();
        const rect_area area = ui_area_screen(*ui.at("careful_pos/area"));
        if (shown("careful_pos")) ui.drag(area.center(), area.center() + glm::vec2(60, 40));
        s.frames(1);
        EXPECT_FALSE(shown("light_panel"));  // the picker does not bring back an editor without a light
        for (const state& k : kept) {
            EXPECT_EQ(k.l->intensity, k.intensity);
            EXPECT_EQ(k.l->shadows, k.shadows);
            EXPECT_EQ(k.l->color, k.color);
            EXPECT_EQ(k.l->owner().local_position(), k.position);
        }

        light* next = edit_new(0);
        EXPECT_TRUE(shown("light_panel"));
        EXPECT_EQ(editor->live_light(), next);
        ui.slide(in_editor("intensity/intensity"), 3.0f);
        EXPECT_NEAR(next->intensity, 3.0f, 1e-4f);
        ui.press("light_panel/close");
    }
}

TEST_F(light_panels, tapping_a_light_in_the_view_opens_the_editor_on_it) {
    node& point = *s.hub->m_t_lights[0];
    point.set_tag(ui_player::light_tag);
    point.add_component<sphere_collider>().radius_m = 0.15f;
    node* view_node = s.w->create_node("main_view", s.studio);
    auto& view = view_node->add_component<ui_player>();
    view.m_player_cam = s.cam;
    view.m_light_node = &editor->owner();  // as the scene names it: the editor is found on the node
    s.cam_rot->m_ui_player = &view;
    s.frames(1);

    light* placed = s.hub->add_light(0);
    placed->owner().set_world_position(s.cam->owner().world_position() + glm::vec3(0.4f, 0.2f, 2.0f));
    edit_new(1);  // the editor is open on some other light
    s.frames(1);
    const glm::vec2 at(s.cam->world_to_screen_point(placed->owner().world_position(), s.services.screen.resolution()));
    ui.events().pointer_down(at);
    ui.events().pointer_up(at);
    s.frames(1);
    EXPECT_EQ(view.m_light, editor);
    EXPECT_EQ(editor->live_light(), placed);
    EXPECT_TRUE(shown("light_panel"));
    EXPECT_EQ(text_at(in_editor("name")), "Point light 1");
}

}  // namespace
}  // namespace lumetta
