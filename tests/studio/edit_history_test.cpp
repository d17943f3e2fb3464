// The edit history on the whole studio: a long random run of every kind of edit undone and redone
// state by state, one step per gesture, lights coming back as the same nodes, and the store left
// alone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "character/girl.h"
#include "character/girl_pose.h"
#include "character/ui_girl.h"
#include "core/bone_angle.h"
#include "core/sys.h"
#include "lighting/ui_light.h"
#include "persistence/ui_save.h"
#include "platform/persistent_store.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "studio/edit_history.h"
#include "studio/ui_player.h"
#include "app/script_runner.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

// Turns the names of the sections in which two states differ into one string for a failure
// message, so a failed undo or redo says which part of the scene was not restored. Equal states
// give "nothing" rather than an empty string.
std::string differences(const scene_state& a, const scene_state& b) {
    std::string out;
    for (const std::string& s : differing_sections(a, b)) out += s + " ";
    return out.empty() ? "nothing" : out;
}

// Shortcuts into the running studio shared by the tests below. Each call goes through app again,
// so nothing is held here between edits.
struct edit_history_studio : testing::running_studio {
    edit_history& history() {
        edit_history* h = app->history();
        EXPECT_NE(h, nullptr);
        return *h;
    }
    sys& hub() { return *app->hub(); }
    node& light_root() { return *hub().m_light_root; }
    // The scene as the save panel would write it. Comparing two of these checks an undo by a
    // second route, separate from the history's own scene_state comparison.
    std::string record() {
        std::string error;
        return app->save_panel()->build_record(error);
    }
};

// ---- a seeded run of every kind of edit ----

class random_editor {
public:
    // The seed fixes the order of edits and their values, so a failing run can be repeated with
    // the same standard library. The hub and the save panel are held by reference and must outlive
    // the editor.
    random_editor(sys& hub, ui_save& save, unsigned seed) : m_hub(hub), m_save(save), m_rng(seed) {}

    // One edit of a kind picked at random, written the way the panels write it.
    std::string edit() {
        // Both ends are included, so there are 21 kinds: 0 to 19 have their own case and 20 falls
        // to the default, the record load.
        const int kind = pick(0, 20);
        switch (kind) {
            case 0: {
                // Picks the mannequin that is not on show, so the edit is a real change: wood
                // gives porcelain, and any other model gives wood.
                const std::string next = m_hub.m_girl->owner().name() == "mannequin_wood" ? "mannequin_porcelain"
                                                                                           : "mannequin_wood";
                m_hub.set_model(next);
                return "model";
            }
            case 1: {
                const auto& poses = m_hub.m_girl->m_posers;
                // The check for an empty list matters: pick(0, -1) would hand the distribution a
                // reversed range, which is undefined.
                if (!poses.empty()) m_hub.m_girl->poser(poses[static_cast<std::size_t>(pick(0, int(poses.size()) - 1))]);
                return "pose";
            }
            case 2:
                m_hub.m_girl->set_blend(pick(0, m_hub.m_girl->blend_count() - 1), value(0.0f, 100.0f));
                return "expression";
            case 3: {
                bone_angle* parts[] = {m_hub.m_girl->body(), m_hub.m_girl->m_head, m_hub.m_girl->m_eyes[0],
                                       m_hub.m_girl->m_eyes[1]};
                bone_angle* b = parts[pick(0, 3)];
                // One time in five the part is also switched on or off. The angle is written
                // either way, so a single step can hold both changes.
                if (pick(0, 4) == 0) b->set_enabled(!b->enabled());
                b->m_angle[pick(0, 2)] = value(-60.0f, 60.0f);
                return "angles";
            }
            case 4:
                m_hub.add_light(pick(0, 2));
                return "add light";
            case 5:
                // With no light left to delete, one is added instead, so this kind still edits the
                // scene and later light edits have something to work on.
                if (node* l = some_light()) m_hub.remove_light(*l);
                else m_hub.add_light(0);
                return "delete light";
            case 6: {
                node* n = some_light();
                // When there is no light, one is made first, and its creation and the value change
                // then fall into the same step.
                if (!n) n = &m_hub.add_light(1)->owner();
                light& l = *n->get_in_children<light>(true);
                switch (pick(0, 6)) {
                    case 0: l.intensity = value(0.0f, 10.0f); break;
                    case 1: l.color = {value(0, 1), value(0, 1), value(0, 1), 1.0f}; break;
                    case 2: l.shadows = l.shadows == shadow_mode::none ? shadow_mode::soft : shadow_mode::none; break;
                    case 3: l.range_m = value(0.0f, 20.0f); break;
                    case 4: l.spot_angle_deg = value(0.0f, 180.0f); break;
                    // Place and direction belong to the light's node and its bone_angle, while the
                    // cases above write the light component itself. An undo has to restore both.
                    case 5: n->set_world_position({value(-5, 5), value(-5, 5), value(-5, 5)}); break;
                    default: n->get<bone_angle>()->m_angle = {value(-90, 90), value(-180, 180), 0.0f}; break;
                }
                return "light value";
            }
            case 7:
                m_hub.scene().ambient_color = {value(0, 1), value(0, 1), value(0, 1), 1.0f};
                return "ambient";
            case 8: {
                // The names come from the backdrop root's children, so the pick is one that
                // exists. Picking the backdrop already chosen may change nothing, which the test's
                // loop allows for.
                std::vector<std::string> names;
                for (const auto& c : m_hub.m_back_root->children()) names.push_back(c->name());
                m_hub.show_back(names[static_cast<std::size_t>(pick(0, int(names.size()) - 1))]);
                return "backdrop choice";
            }
            case 9:
                m_hub.m_back_root->set_world_position({value(-2, 2), value(0, 4), value(-4, 0)});
                return "backdrop place";
            case 10:
                m_hub.blur_back(value(0.0f, 6.0f));
                return "backdrop blur";
            case 11: {
                node& rig = *m_hub.m_player_cam->owner().parent();
                // Walking moves the camera's parent, and only in x and z. Height is the camera's
                // own local y, so the two kinds of edit don't overwrite each other.
                glm::vec3 p = rig.world_position();
                p.x += value(-1, 1);
                p.z += value(-1, 1);
                rig.set_world_position(p);
                return "walk";
            }
            case 12: {
                bone_angle& a = *m_hub.m_player_cam->owner().get<bone_angle>();
                // Only x and y are written here. The z angle is the roll, which has a kind of its
                // own and must survive a look.
                a.m_angle.x = value(-60, 60);
                a.m_angle.y = value(-180, 180);
                return "look";
            }
            case 13: {
                node& cam = m_hub.m_player_cam->owner();
                glm::vec3 p = cam.local_position();
                p.y = value(0.2f, 2.4f);
                cam.set_local_position(p);
                return "height";
            }
            case 14:
                m_hub.m_player_cam->fov_deg = value(10.0f, 90.0f);
                return "field of view";
            case 15:
                m_hub.m_player_cam->owner().get<bone_angle>()->m_angle.z = value(-90, 90);
                return "roll";
            case 16: {
                post_profile& p = m_hub.m_volume->profile;
                switch (pick(0, 5)) {
                    case 0: p.color->set_contrast(value(-100, 100)); break;
                    case 1: p.bloom->set_intensity(value(0, 5)); break;
                    case 2: p.depth->active = !p.depth->active; break;
                    case 3: p.white->set_temperature(value(-100, 100)); break;
                    case 4: p.vignette->set_intensity(value(0, 1)); break;
                    default: p.bloom->set_tint({value(0, 1), value(0, 1), value(0, 1), 1.0f}); break;
                }
                return "effects";
            }
            case 17: {
                girl_pose& pose = *m_hub.m_girl->owner().get<girl_pose>();
                // Joint names are asked of the pose in use at this moment, because an earlier edit
                // may have switched the model.
                const std::vector<std::string> joints = pose.joint_names();
                pose.turn(joints[static_cast<std::size_t>(pick(0, int(joints.size()) - 1))],
                          {value(-90, 90), value(-90, 90), value(-90, 90)});
                return "joint";
            }
            case 18: {
                girl_pose& pose = *m_hub.m_girl->owner().get<girl_pose>();
                switch (pick(0, 2)) {
                    case 0: pose.set_hand_preset(hand_side::left, pick(0, 1) ? "fist" : "point"); break;
                    case 1: pose.set_hips_offset({value(-0.2f, 0.2f), value(-0.2f, 0.2f), value(-0.2f, 0.2f)}); break;
                    default: pose.mirror(mirror_mode::left_to_right); break;
                }
                return "hand, hips or mirror";
            }
            case 19: {
                // As the character panel's outfit switch does it.
                ui_girl& panel = *m_hub.scene().root().get_in_children<ui_girl>(true);
                // The panel's flag and the outfits shown are set together; changing just one would
                // leave the panel disagreeing with the character.
                panel.m_outfit_on = !panel.m_outfit_on;
                ui_girl::show_outfits(panel.m_outfit_on);
                return "outfit";
            }
            default:
                // Needs a record named "stage" in the store, which the test saves before the run
                // starts. A load replaces the lights with new nodes, so this kind also tests
                // whether undo brings the earlier ones back.
                m_save.load("stage");
                return "record load";
        }
    }

private:
    // Includes both lo and hi, and lo must not be above hi. Callers that index a list therefore
    // pass its size minus one and need the list to be non-empty.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    float value(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }
    // Picks from the lights still in use. Destruction is deferred to a frame, so a light can
    // remain among the children while it waits to go, and editing it then would be lost. Returns
    // null when none is left.
    node* some_light() {
        std::vector<node*> lights;
        for (const auto& c : m_hub.m_light_root->children())
            if (!c->destroy_pending()) lights.push_back(c.get());
        return lights.empty() ? nullptr : lights[static_cast<std::size_t>(pick(0, int(lights.size()) - 1))];
    }

    sys& m_hub;
    ui_save& m_save;
    std::mt19937 m_rng;
};

// states[i] is the scene after step i and states[0] the start, so undoing step i must give
// states[i - 1] and redoing it states[i]. The checks stop at the first mismatch, since every later
// state would build on it.
TEST_F(edit_history_studio, two_hundred_random_edits_undo_state_by_state_to_the_start_and_redo_to_the_end) {
    ASSERT_TRUE(app->save_panel()->save("stage"));  // the record the run's loads go back to
    edit_history& h = history();
    // Closes whatever the setup and the save left open, so the first captured state is the one the
    // first edit starts from.
    h.close_gesture();
    std::vector<scene_state> states{h.capture_now()};
    std::vector<std::string> kinds{"start"};
    const std::string start_record = record();
    random_editor editor(hub(), *app->save_panel(), 20261224);
    for (int i = 0; i < 200; ++i) {
        const std::string kind = editor.edit();
        // Now and then a frame passes between edits, as in the studio (deferred destruction, animation).
        if (i % 40 == 0) app->frame();
        // Skipping here keeps states and kinds in line with the history's steps: an edit without
        // effect adds no step, so it must add no entry either.
        if (!h.close_gesture()) continue;  // an edit that happened to change nothing
        states.push_back(h.capture_now());
        kinds.push_back(kind);
    }
    // The start counts as one entry, so 190 entries mean at least 189 steps: no more than 11 of
    // the 200 edits may have changed nothing.
    ASSERT_GE(states.size(), 190u);
    // Holds only if the history was empty at the start and is deep enough for the whole run, as
    // dropped old steps would make the count fall short.
    ASSERT_EQ(h.undo_count(), states.size() - 1);

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(h.undo());
        // A frame between the undo and the capture shows that the restored state also survives a
        // running studio, not just the moment after the undo.
        if (i % 40 == 0) app->frame();
        const scene_state now = h.capture_now();
        ASSERT_EQ(now, states[i - 1]) << "undoing step " << i << " (" << kinds[i] << ") left " << differences(now, states[i - 1]);
    }
    EXPECT_FALSE(h.undo());
    EXPECT_EQ(record(), start_record);

    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(h.redo());
        if (i % 40 == 0) app->frame();
        const scene_state now = h.capture_now();
        ASSERT_EQ(now, states[i]) << "redoing step " << i << " (" << kinds[i] << ") left " << differences(now, states[i]);
    }
    EXPECT_FALSE(h.redo());
}

// ---- gestures ----

TEST_F(edit_history_studio, a_slider_drag_a_held_key_and_a_record_load_are_one_step_each) {
    // The test builds a stack of four steps, height, walk, field of view and load, and then takes
    // them off in reverse order.
    edit_history& h = history();
    app->frame();
    h.close_gesture();
    const std::size_t before = h.undo_count();
    node& cam = hub().m_player_cam->owner();
    const float height = cam.local_position().y;
    slide("height/value", 1.9f);  // a drag over several frames
    EXPECT_EQ(h.undo_count(), before + 1);
    EXPECT_FLOAT_EQ(cam.local_position().y, 1.9f);

    // The W key moves the camera's parent, so the walk is measured there and not on the camera.
    const glm::vec3 rig = cam.parent()->world_position();
    act("key", "W 0.4");
    app->frame();  // the keys let go with this frame
    EXPECT_EQ(h.undo_count(), before + 2);
    EXPECT_NE(cam.parent()->world_position(), rig);

    ASSERT_TRUE(app->save_panel()->save("kept"));
    // Written straight to the camera with no input gesture around it, so the test closes the step
    // itself.
    hub().m_player_cam->fov_deg = 20.0f;
    h.close_gesture();
    const std::size_t after_fov = h.undo_count();
    // The addresses are kept so that the undo of the load can be checked for the very same nodes
    // in the same order, not for equal copies.
    std::vector<node*> lights_before;
    for (const auto& c : light_root().children()) lights_before.push_back(c.get());
    app->save_panel()->load("kept");
    h.close_gesture();
    EXPECT_EQ(h.undo_count(), after_fov + 1);
    EXPECT_NE(light_root().child(0), lights_before.front());  // the load made new lights

    ASSERT_TRUE(h.undo());  // the load
    ASSERT_EQ(light_root().child_count(), lights_before.size());
    for (std::size_t i = 0; i < lights_before.size(); ++i) EXPECT_EQ(light_root().child(i), lights_before[i]);
    EXPECT_EQ(hub().m_player_cam->fov_deg, 20.0f);
    ASSERT_TRUE(h.undo());  // the field of view
    ASSERT_TRUE(h.undo());  // the walk
    EXPECT_EQ(cam.parent()->world_position(), rig);
    press("history/undo");  // the height, from the main view's button
    // Compared exactly, because undo should put back the stored value. The slider's own result
    // above is allowed a rounding error.
    EXPECT_EQ(cam.local_position().y, height);
    // Load, field of view, walk and height have all been undone, which leaves four steps to redo.
    EXPECT_EQ(h.redo_count(), 4u);
    press("history/redo");
    EXPECT_FLOAT_EQ(cam.local_position().y, 1.9f);
    EXPECT_EQ(h.undo_count(), before + 1);  // pressing the buttons made no steps of its own
}

TEST_F(edit_history_studio, a_deleted_light_comes_back_as_the_same_node_with_its_editor_bound) {
    edit_history& h = history();
    press("tool/light");
    press("Content/List/spot");  // adds a spot light and opens the editor on it
    ui_light& editor = *app->hub()->m_ui_player->m_light;
    light* added = editor.live_light();
    ASSERT_NE(added, nullptr);
    node& n = added->owner();
    const std::string name = n.name();
    // The place among the siblings is noted too, since undo must put the light back where it was
    // in the list and not at its end.
    const std::size_t index = n.sibling_index();
    slide("Content/List/intensity/intensity", 4.5f);
    EXPECT_FLOAT_EQ(added->intensity, 4.5f);
    const std::string with_light = record();

    press("Content/List/delect");
    EXPECT_FALSE(editor.owner().active_self());
    EXPECT_FALSE(n.active_in_hierarchy());  // the renderer and the colliders pass it by
    // The deleted light is moved under a separate node instead of being destroyed. That is why the
    // pointer and reference taken above stay usable and undo can return the same node.
    EXPECT_EQ(n.parent(), h.removed_lights());
    EXPECT_NE(record(), with_light);

    press("history/undo");
    EXPECT_EQ(n.parent(), &light_root());
    EXPECT_EQ(n.sibling_index(), index);
    EXPECT_EQ(n.name(), name);
    EXPECT_TRUE(n.active_in_hierarchy());
    EXPECT_EQ(record(), with_light);
    EXPECT_TRUE(editor.owner().active_self());
    EXPECT_EQ(editor.live_light(), added);  // the editor is on the very light that came back
    // A new edit after the undo takes the place of the deletion that could have been redone, so
    // the next undo goes back to 4.5.
    slide("Content/List/intensity/intensity", 2.0f);
    EXPECT_FLOAT_EQ(added->intensity, 2.0f);

    press("history/undo");  // the intensity again, with the editor open on the light
    EXPECT_FLOAT_EQ(added->intensity, 4.5f);
    EXPECT_EQ(editor.live_light(), added);
    // The editor shows the value undone and still lies above the light list it was opened from.
    EXPECT_EQ(read("Content/List/intensity/intensity").substr(0, 11), "slider 4.5 ");
    slide("Content/List/intensity/intensity", 1.0f);
    EXPECT_FLOAT_EQ(added->intensity, 1.0f);
}

TEST_F(edit_history_studio, each_script_line_is_one_step_and_undo_and_redo_are_lines_too) {
    std::ostringstream out;
    script_runner runner(*app, out);
    node& cam = hub().m_player_cam->owner();
    const float height = cam.local_position().y, fov = hub().m_player_cam->fov_deg;
    ASSERT_EQ(runner.run_text("slide height/value 1.9\nrecord-save s\nrecord-load s\n"), 0);
    edit_history& h = history();
    // Counts the slide and the load; the save adds no step, as the two undos further down show by
    // reaching the old height.
    const std::size_t steps = h.undo_count();
    hub().m_player_cam->fov_deg = 61.0f;  // between lines: the next line closes it as its own step
    ASSERT_EQ(runner.run_text("frames 1\nundo\n"), 0);
    EXPECT_EQ(h.undo_count(), steps);
    EXPECT_EQ(hub().m_player_cam->fov_deg, fov);
    ASSERT_EQ(runner.run_text("undo\nundo\n"), 0);  // the load (nothing visible), the height
    EXPECT_EQ(cam.local_position().y, height);
    // The first three bring back the height, the load and the field of view. The fourth finds
    // nothing, which is not an error: the script still returns 0.
    ASSERT_EQ(runner.run_text("redo\nredo\nredo\nredo\n"), 0);  // the last has nothing to redo
    EXPECT_FLOAT_EQ(cam.local_position().y, 1.9f);
    EXPECT_EQ(hub().m_player_cam->fov_deg, 61.0f);
    // A surplus word after the command is an error, unlike an undo or redo that has nothing to do.
    EXPECT_EQ(runner.run_text("undo now\n"), 2);
}

TEST_F(edit_history_studio, the_history_holds_its_depth_and_lets_go_of_lights_no_step_can_bring_back) {
    edit_history& h = history();
    EXPECT_GE(h.m_depth, 100u);
    h.close_gesture();
    camera& cam = *hub().m_player_cam;
    const float first = cam.fov_deg;
    // Five more steps than fit, so exactly the five oldest must be dropped.
    const std::size_t steps = h.m_depth + 5;
    for (std::size_t i = 0; i < steps; ++i) {
        // Each value differs from the one before, so each makes a step. Quarters are exact in a
        // float, which allows the exact comparison below.
        cam.fov_deg = 20.0f + static_cast<float>(i) * 0.25f;
        ASSERT_TRUE(h.close_gesture());
    }
    EXPECT_EQ(h.undo_count(), h.m_depth);
    while (h.undo()) {
    }
    // Steps 0 to 4 set 20, 20.25, 20.5, 20.75 and 21. With those five gone, undoing everything
    // stops at 21 and cannot reach the value from before the loop.
    EXPECT_EQ(cam.fov_deg, 20.0f + 4 * 0.25f);  // the oldest five went
    EXPECT_NE(cam.fov_deg, first);

    // A light deleted and then left behind by a new edit after its undo: nothing can bring it back.
    light* l = hub().add_light(0);
    // Adding and removing are closed as separate steps, so the first undo below returns the light
    // and the second takes back its creation.
    h.close_gesture();
    node& doomed = l->owner();
    hub().remove_light(doomed);
    h.close_gesture();
    ASSERT_TRUE(h.undo());  // it is back
    ASSERT_TRUE(h.undo());  // and gone again, kept for the redo
    EXPECT_EQ(doomed.parent(), h.removed_lights());
    cam.fov_deg = 50.0f;  // a new edit drops the redo steps
    h.close_gesture();
    // The frame carries out the deferred destruction. After it the light may no longer exist, so
    // the check counts the children of removed_lights and does not use doomed again.
    app->frame();
    EXPECT_EQ(h.removed_lights()->child_count(), 0u);
}

TEST_F(edit_history_studio, undo_and_redo_never_touch_the_store) {
    edit_history& h = history();
    hub().m_player_cam->fov_deg = 12.0f;
    h.close_gesture();
    hub().remove_light(*light_root().child(0));
    h.close_gesture();
    // A frame passes before the store is read, so writes that follow from the two edits come
    // before the comparison and are not blamed on undo.
    app->frame();
    persistent_store& store = app->store();
    // Opens the file afresh at each call, so it compares what is on disk and not what the store
    // holds in memory.
    auto bytes = [&] {
        std::ifstream in(store.file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string file = bytes(), autosave = store.get_string(ui_save::autosave_name);
    // The time of the last write also shows a rewrite with identical content, which comparing the
    // bytes would miss.
    const auto written = std::filesystem::last_write_time(store.file());
    press("history/undo");
    press("history/undo");
    press("history/redo");
    // Called directly as well, so the rule is checked for the history itself and not just for the
    // buttons.
    h.undo();
    EXPECT_EQ(store.get_string(ui_save::autosave_name), autosave);
    EXPECT_EQ(bytes(), file);
    EXPECT_EQ(std::filesystem::last_write_time(store.file()), written);
}

TEST_F(edit_history_studio, an_added_section_is_captured_compared_and_written_back) {
    edit_history& h = history();
    int shared = 1;
    // The new section is a getter and a setter around the test's own variable. Its value at this
    // point, 1, is what the first undo step must lead back to.
    h.add_part<int>("a test value", [&] { return shared; }, [&](const int& v) { shared = v; });
    shared = 2;
    ASSERT_TRUE(h.close_gesture());
    shared = 3;
    // The value has now gone from 1 to 2 to 3 in two steps, so two undos give 2 and then 1, and
    // one redo gives 2 again.
    ASSERT_TRUE(h.close_gesture());
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(shared, 2);
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(shared, 1);
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(shared, 2);
}

}  // namespace
}  // namespace lumetta
