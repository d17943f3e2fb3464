// The main view driven through the UI event system: look-around drags, walking with keys and the
// joystick, the height slider, the tool bar with its autosave, and picking lights by tapping.
#include <gtest/gtest.h>

#include <cmath>

#include "studio/ui_player.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_root.h"
#include "support/studio_fixture.h"
#include "support/ui_driver.h"

namespace lumetta {
namespace {

using testing::centre_of;
using testing::ui_button;
using testing::ui_node;

constexpr float dt = 1.0f / 60.0f;

struct main_view : ::testing::Test {
    testing::studio_fixture fx;
    testing::ui_driver ui{*fx.w, fx.services};
    ui_player* view = nullptr;
    bone_angle* cam_angles = nullptr;
    character_controller* controller = nullptr;
    slider* height = nullptr;
    node* stick = nullptr;
    // The panels the tool bar opens, keyed by what they are.
    node *light_editor, *cam_panel, *girl_panel, *light_list, *hd_select, *debug;

    main_view() {
        fx.ui_root->add_component<lumetta::ui_root>();
        cam_angles = fx.cam->owner().get<bone_angle>();
        controller = &fx.rig->add_component<character_controller>();
        fx.rig->set_local_position({0, 0, -3});

        node* v = fx.w->create_node("main_view", fx.ui_root);
        node* tool = fx.w->create_node("tool", v);
        const char* tools[] = {"cam", "girl", "light", "back", "photo", "save", "debug"};
        for (int i = 0; i < 7; ++i) ui_button(*fx.w, tool, tools[i], {0, 1}, {40, -40.0f - 70.0f * i});
        node* h = ui_node(*fx.w, v, "height", {1, 0.5f}, {-40, 0}, {60, 320});
        height = &ui_node(*fx.w, h, "value", {0.5f, 0.5f}, {0, 0}, {40, 300})->add_component<slider>();
        height->direction = slider_direction::bottom_to_top;
        height->set_range(0.2f, 2.4f);
        stick = ui_node(*fx.w, v, "joy", {0, 0}, {200, 100}, {160, 160});
        auto& joy = stick->add_component<joystick>();

        auto panel = [&](const char* name) {
            node* p = ui_node(*fx.w, fx.ui_root, name, {1, 0.5f}, {-300, 0}, {300, 500});
            p->set_active(false);
            return p;
        };
        light_editor = panel("light_panel");
        cam_panel = panel("cam_panel");
        girl_panel = panel("girl_panel");
        light_list = panel("light_list");
        hd_select = panel("hd_select");
        debug = panel("debug");

        view = &v->add_component<ui_player>();
        view->m_player_cam = fx.cam;
        view->m_move_speed = 2.0f;
        view->m_characterController = controller;
        view->m_joy = &joy;
        view->m_light_node = light_editor;
        view->m_cam_node = cam_panel;
        view->m_ui_girl_node = girl_panel;
        view->m_ui_add_light_node = light_list;
        view->m_ui_save = fx.save;
        view->m_ui_back = fx.back_panel;
        view->m_hd_select_node = hd_select;
        view->m_ui_debug = debug;
        fx.cam_rot->m_ui_player = view;
        fx.cam_rot->m_angle_speed = 1.0f;
        ui.frames(1);  // the main view starts and binds
    }

    node& control(const char* path) { return *view->owner().find(path); }
    glm::vec2 empty_spot() const { return {700, 300}; }  // only the look-around surface is there
    void hold(std::set<char> keys) { fx.services.input.keys_held = std::move(keys); }
};

// ---- look-around ----

TEST_F(main_view, a_drag_turns_the_camera_by_the_distance_from_the_press_point) {
    const glm::vec2 press = empty_spot();
    ui.events.pointer_down(press);
    ui.events.pointer_move(press + glm::vec2(-30, 10));  // 30 left of and 10 above the press point
    ui.frames(1);
    EXPECT_NEAR(cam_angles->m_angle.x, 10.0f, 1e-4f);   // pitch up by 10
    EXPECT_NEAR(cam_angles->m_angle.y, -30.0f, 1e-4f);  // yaw by -30
    EXPECT_NEAR(cam_angles->m_angle.z, 0.0f, 1e-4f);

    // Two more moves in one frame (the camera's rotation the same for both): only the last
    // position counts, measured from the press, not added up from event to event.
    ui.events.pointer_up(press + glm::vec2(-30, 10));
    cam_angles->m_angle = glm::vec3(0.0f);
    ui.frames(1);
    ui.events.pointer_down(press);
    ui.events.pointer_move(press + glm::vec2(-50, 20));
    ui.events.pointer_move(press + glm::vec2(-20, -10));
    ui.events.pointer_up(press + glm::vec2(-20, -10));
    ui.frames(1);
    EXPECT_NEAR(cam_angles->m_angle.x, -10.0f, 1e-4f);
    EXPECT_NEAR(cam_angles->m_angle.y, -20.0f, 1e-4f);
    EXPECT_EQ(fx.cam_rot->m_cam_angle, cam_angles->m_angle);
}

TEST_F(main_view, pitch_stops_at_sixty_degrees_and_yaw_is_never_wrapped) {
    struct row {
        glm::vec2 move;
        glm::vec3 angles;
    };
    const row rows[] = {
        {{0, 1000}, {60, 0, 0}},     // far up
        {{0, -1000}, {-60, 0, 0}},   // far down
        {{-500, 0}, {0, -500, 0}},   // far left: past -180, kept as it is
        {{400, 0}, {0, 400, 0}},
    };
    for (const row& r : rows) {
        cam_angles->m_angle = glm::vec3(0.0f);
        ui.frames(1);
        ui.events.pointer_down(empty_spot());
        ui.events.pointer_move(empty_spot() + r.move);
        ui.events.pointer_up(empty_spot() + r.move);
        ui.frames(1);
        EXPECT_NEAR(cam_angles->m_angle.x, r.angles.x, 1e-3f) << r.move.x << "," << r.move.y;
        EXPECT_NEAR(cam_angles->m_angle.y, r.angles.y, 1e-3f) << r.move.x << "," << r.move.y;
    }
}

// The view turns as the frames pass during the drag; the turn must follow the drag distance alone, also
// from a view that is already pitched and turned.
TEST_F(main_view, a_long_drag_over_many_frames_keeps_turning_with_its_distance) {
    fx.cam_rot->m_angle_speed = 0.2f;
    const glm::vec3 start{25, 70, 0};
    cam_angles->m_angle = start;
    ui.frames(1);
    ui.events.pointer_down(empty_spot());
    ui.frames(1);
    float last_yaw = start.y;
    for (int step = 1; step <= 40; ++step) {
        const float dx = -40.0f * step;  // 1600 px to the left in all, one step a frame
        ui.events.pointer_move(empty_spot() + glm::vec2(dx, 0));
        ui.frames(1);
        EXPECT_NEAR(cam_angles->m_angle.y, start.y + dx * 0.2f, 1e-3f) << step;
        EXPECT_NEAR(cam_angles->m_angle.x, start.x, 1e-3f) << step;
        EXPECT_LT(cam_angles->m_angle.y, last_yaw);
        last_yaw = cam_angles->m_angle.y;
    }
    ui.events.pointer_move(empty_spot() + glm::vec2(-1600, 300));  // and up: pitch within its stop
    ui.frames(1);
    EXPECT_NEAR(cam_angles->m_angle.x, 60.0f, 1e-3f);
    ui.events.pointer_up(empty_spot());
    ui.frames(1);
}

TEST_F(main_view, a_press_while_another_finger_is_down_is_ignored) {
    cam_angles->m_angle = {5, 20, 0};
    ui.frames(1);
    ui.events.pointer_down(empty_spot());
    ui.frames(1);
    cam_angles->m_angle = {-7, 90, 0};  // the view changes before the second finger lands
    ui.events.pointer_down({900, 200}, 2);
    ui.frames(1);
    EXPECT_EQ(fx.cam_rot->m_start_position, empty_spot());
    EXPECT_EQ(fx.cam_rot->m_old_cam_angle, glm::vec3(5, 20, 0));
}

TEST_F(main_view, a_drag_after_a_record_load_starts_from_the_restored_view) {
    // The record restores the look-around angles with the camera's, so the next drag continues.
    std::string error;
    ASSERT_TRUE(fx.save->apply_record("ver|102|pre_player|(0.00, 0.00, -3.00)|(12.00, 40.00, 0.00)|35|(0.00, 1.40, 0.00)|", error))
        << error;
    ui.frames(1);
    EXPECT_EQ(fx.cam_rot->m_old_cam_angle, glm::vec3(12, 40, 0));
    ui.events.pointer_down(empty_spot());
    ui.events.pointer_move(empty_spot() + glm::vec2(0, 0.0f));
    ui.events.pointer_up(empty_spot());
    ui.frames(1);
    EXPECT_NEAR(cam_angles->m_angle.x, 12.0f, 1e-3f);
    EXPECT_NEAR(cam_angles->m_angle.y, 40.0f, 1e-3f);
}

// ---- walking ----

TEST_F(main_view, keys_override_the_joystick_and_the_last_held_key_wins) {
    // Camera at identity in an unturned rig: the walk goes along the negated direction (the studio's
    // rig stands turned half round, so there W walks towards what the camera sees).
    struct row {
        const char* what;
        std::set<char> keys;
        bool stick_right;
        glm::vec3 per_second;
    };
    const row rows[] = {
        {"at rest", {}, false, {0, 0, 0}},
        {"W", {'W'}, false, {0, 0, -2}},
        {"S", {'S'}, false, {0, 0, 2}},
        {"A and D move as D", {'A', 'D'}, false, {-2, 0, 0}},
        {"W and S move as S", {'W', 'S'}, false, {0, 0, 2}},
        {"joystick alone", {}, true, {-2, 0, 0}},
        {"W beats the joystick", {'W'}, true, {0, 0, -2}},
    };
    for (const row& r : rows) {
        ui.events.reset();
        if (r.stick_right) {
            const glm::vec2 c = centre_of(*stick);
            ui.events.pointer_down(c);
            ui.events.pointer_move(c + glm::vec2(400, 0));  // held at the rim
        }
        hold(r.keys);
        ui.frames(1);  // input delivered; this frame already walks
        const glm::vec3 before = fx.rig->world_position();
        ui.frames(30);
        const glm::vec3 moved = fx.rig->world_position() - before;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(moved[axis], r.per_second[axis] * 30 * dt, 1e-3f) << r.what << " axis " << axis;
        hold({});
        ui.events.reset();
        ui.frames(1);
    }
}

TEST_F(main_view, walking_follows_the_camera_turn_and_stays_on_the_floor) {
    // Turned right by 90 degrees and looking 30 degrees down: W walks along the turned, negated
    // direction; the downward part of the walk is dropped, so the rig keeps to the floor.
    cam_angles->m_angle = {-30, 90, 0};
    ui.frames(1);
    hold({'W'});
    ui.frames(1);
    const glm::vec3 before = fx.rig->world_position();
    ui.frames(60);
    const glm::vec3 moved = fx.rig->world_position() - before;
    EXPECT_NEAR(moved.x, -2.0f * std::cos(glm::radians(30.0f)), 1e-3f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(fx.rig->world_position().y, 0.0f);
    EXPECT_TRUE(controller->is_grounded());
}

// ---- height slider ----

TEST_F(main_view, the_height_slider_moves_the_camera_inside_the_rig) {
    EXPECT_FLOAT_EQ(height->value(), 1.4f);  // the camera's height when the view started
    const glm::vec3 cam_before = fx.cam->owner().local_position();
    ui.tap(height->screen_position_of(2.0f));
    const glm::vec3 cam = fx.cam->owner().local_position();
    EXPECT_NEAR(cam.y, 2.0f, 0.02f);
    EXPECT_FLOAT_EQ(cam.y, height->value());
    EXPECT_FLOAT_EQ(cam.x, cam_before.x);
    EXPECT_FLOAT_EQ(cam.z, cam_before.z);

    // A record load moves the camera, and the slider shows where it went.
    std::string error;
    ASSERT_TRUE(fx.save->apply_record("ver|102|pre_player|(0.00, 0.00, -3.00)|(0.00, 0.00, 0.00)|35|(0.00, 0.80, 0.00)|", error))
        << error;
    ui.frames(1);
    EXPECT_FLOAT_EQ(fx.cam->owner().local_position().y, 0.8f);
    EXPECT_FLOAT_EQ(height->value(), 0.8f);
}

// ---- tool bar ----

TEST_F(main_view, tool_buttons_hide_autosave_and_show_as_the_table_says) {
    struct row {
        const char* path;
        bool hides_editing_panels;
        bool autosaves;
        node* shows;
    };
    const row rows[] = {
        {"tool/cam", true, true, cam_panel},
        {"tool/girl", true, true, girl_panel},
        {"tool/light", true, true, light_list},
        {"tool/back", true, true, &fx.back_panel->owner()},
        {"tool/photo", false, true, hd_select},
        {"tool/save", false, true, &fx.save->owner()},
        {"tool/debug", false, false, debug},
    };
    node* editing[] = {light_editor, cam_panel, girl_panel, light_list};
    for (const row& r : rows) {
        for (node* p : editing) p->set_active(true);
        fx.save->owner().set_active(false);
        fx.back_panel->owner().set_active(false);
        hd_select->set_active(false);
        debug->set_active(false);
        fx.store->delete_key("temp_101");
        ASSERT_TRUE(fx.store->save());
        ui.frames(1);

        ui.press(control(r.path));
        EXPECT_EQ(fx.store->has_key("temp_101"), r.autosaves) << r.path;
        EXPECT_TRUE(r.shows->active_self()) << r.path;
        for (node* p : editing) {
            if (p != r.shows) {
                EXPECT_EQ(p->active_self(), !r.hides_editing_panels) << r.path << " " << p->name();
            }
        }
    }
}

TEST_F(main_view, autosave_holds_the_scene_as_it_was_before_the_panel_opened) {
    fx.hub->add_light(0);
    ui.frames(1);
    ui.press(control("tool/light"));
    const std::string saved = fx.store->get_string("temp_101");
    std::string error;
    EXPECT_EQ(saved, fx.save->build_record(error));
    EXPECT_NE(saved.find("|light|2|"), std::string::npos);  // the point light is in it
}

// ---- tapping lights ----

struct light_taps : main_view {
    light_taps() {
        // What the studio's templates carry: a pick sphere on the light's node, tagged "light".
        node& point = *fx.hub->m_t_lights[0];
        point.set_tag(ui_player::light_tag);
        point.add_component<sphere_collider>().radius_m = 0.15f;
    }
    glm::vec2 screen_point_of(const glm::vec3& p) const {
        return glm::vec2(fx.cam->world_to_screen_point(p, fx.services.screen.resolution()));
    }
};

TEST_F(light_taps, tapping_a_light_opens_the_light_editor_on_it) {
    light* placed = fx.hub->add_light(0);
    ASSERT_TRUE(placed);
    // Move it off the screen's centre, so the ray must go through the tap at the current resolution.
    placed->owner().set_world_position(fx.cam->owner().world_position() + glm::vec3(0.6f, -0.3f, 2.0f));
    cam_panel->set_active(true);
    ui.frames(1);
    ui.tap(screen_point_of(placed->owner().world_position()));
    EXPECT_EQ(view->m_picked_light, placed);
    EXPECT_TRUE(light_editor->active_self());
    EXPECT_FALSE(cam_panel->active_self());  // hide_all ran first
}

TEST_F(light_taps, the_light_may_sit_on_an_ancestor_of_the_tagged_collider) {
    light* placed = fx.hub->add_light(1);  // the spot template has no collider of its own
    node* handle = fx.w->create_node("handle", &placed->owner());
    handle->set_tag(ui_player::light_tag);
    handle->add_component<sphere_collider>().radius_m = 0.2f;
    ui.frames(1);
    ui.tap(screen_point_of(handle->world_position()));
    EXPECT_EQ(view->m_picked_light, placed);
    EXPECT_TRUE(light_editor->active_self());
}

TEST_F(light_taps, taps_on_nothing_or_on_other_tags_do_nothing) {
    node* prop = fx.w->create_node("prop", fx.studio);
    prop->set_tag("prop");
    prop->set_world_position(fx.cam->owner().world_position() + glm::vec3(0, 0, 2));
    prop->add_component<box_collider>().size_m = glm::vec3(0.5f);
    node* orphan = fx.w->create_node("orphan", fx.studio);  // tagged, but no light anywhere above
    orphan->set_tag(ui_player::light_tag);
    orphan->set_world_position(fx.cam->owner().world_position() + glm::vec3(-0.8f, 0, 2));
    orphan->add_component<sphere_collider>().radius_m = 0.2f;
    cam_panel->set_active(true);
    ui.frames(1);

    ui.tap(screen_point_of(prop->world_position()));
    ui.tap(screen_point_of(fx.cam->owner().world_position() + glm::vec3(0.9f, 0.5f, 2)));
    EXPECT_TRUE(cam_panel->active_self());
    EXPECT_FALSE(light_editor->active_self());

    ui.tap(screen_point_of(orphan->world_position()));
    EXPECT_EQ(view->m_picked_light, nullptr);
    EXPECT_FALSE(light_editor->active_self());
}

}  // namespace
}  // namespace lumetta
