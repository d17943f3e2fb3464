/*
 * Checks how a scene becomes a text record of bar-separated fields in the store and how such a
 * record is applied again. The usual path is to set up a studio_fixture, save it, and then either
 * load the text as written or split it, change some fields, join them and load the result under a
 * chosen key. Fields are found by section and name through field_position and section_start, so
 * the edits do not rest on fixed indexes. Outcomes are read from the scene objects, the stored
 * text and the log. Several tests change the scene between save and load, because a load that did
 * nothing would otherwise pass.
 */
#include <gtest/gtest.h>

#include <limits>

#include "support/record_fields.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

using testing::field_position;
using testing::section_start;
using testing::studio_fixture;

// A saved record ends with a bar, so the split gives one more field than there are values: an
// empty one at the end. Field counts and the joining loops below rely on that.
std::vector<std::string> fields_of(const std::string& record) { return ui_save::split_fields(record); }

// Reads the raw text under a key, so a test can compare exactly what was written and not only what
// a load makes of it.
std::string stored(studio_fixture& s, const std::string& key) { return s.store->get_string(key); }

// The fixture has no lights and no weights to keep, so this is the smallest record the other
// counts build on: 49 plus 11 for each light and 4 for each face weight.
TEST(scene_record, an_empty_scene_gives_49_fields_in_section_order) {
    studio_fixture s;
    ASSERT_TRUE(s.save->save("a"));
    const auto f = fields_of(stored(s, "a"));
    ASSERT_EQ(f.size(), 49u);
    // Sections follow each other with nothing between: each starts where the last one's fields end.
    std::size_t at = 0;
    for (const char* keyword : {"ver", "model", "girl", "cam", "back", "pre_player"}) {
        EXPECT_EQ(f[at], keyword);
        // The keyword takes one field on top of its section's length. The length depends on the
        // version, because the back section has a blur field under 102 and none under 101.
        at += 1 + find_record_section(keyword)->length(102);
    }
    // The walk ends at index 48, the empty field after the closing bar, which shows that no field
    // stands outside the six sections.
    EXPECT_EQ(at, f.size() - 1);
    EXPECT_EQ(f[field_position(f, "ver", "version")], "102");
    EXPECT_EQ(f[field_position(f, "model", "name")], "wood");
    EXPECT_EQ(f.back(), "");
}

// Two lights of different types are saved, so both the order of the sections and the start of the
// second one can be checked.
TEST(scene_record, lights_round_trip_as_new_numbered_lights_with_positions_rounded) {
    studio_fixture s;
    light* a = s.hub->add_light(light_type::spot);
    light* b = s.hub->add_light(light_type::point);
    a->intensity = 2.5f;
    a->color = {1, 0.5f, 0.25f, 1};
    a->shadows = shadow_mode::soft;
    a->shadow_strength = 0.75f;
    a->range_m = 6;
    a->spot_angle_deg = 45;
    a->inner_spot_angle_deg = 30;
    a->owner().set_local_position({0.123f, 1, -2.005f});
    a->owner().get<bone_angle>()->m_angle = {10, 20, 30};
    b->owner().set_local_position({1, 2, 3});
    ASSERT_TRUE(s.save->save("lit"));
    const auto f = fields_of(stored(s, "lit"));
    // Each light adds 11 fields, the keyword and ten values, so two lights add 22.
    ASSERT_EQ(f.size(), 49u + 22u);
    EXPECT_EQ(section_start(f, "light"), section_start(f, "model") + 2);  // lights come right after the model
    EXPECT_EQ(f[field_position(f, "light", "type")], "0");
    EXPECT_EQ(f[field_position(f, "light", "color")], "1,0.5,0.25,1");
    // Positions are written with two decimals, so 0.123 becomes 0.12 and the lost digits do not
    // come back on load. The color above is written without such rounding.
    EXPECT_EQ(f[field_position(f, "light", "position")], "(0.12, 1.00, -2.01)");
    // The angles are a light's last field and the next light follows at once, with no separator
    // field between them.
    EXPECT_EQ(section_start(f, "light", 1), field_position(f, "light", "angles") + 1);
    EXPECT_EQ(f[field_position(f, "light", "type", 1)], "2");

    ASSERT_TRUE(s.save->load("lit"));
    // The frame runs before the count, so that work left for the frame is done before the old and
    // new lights are told apart.
    s.frames(1);
    ASSERT_EQ(s.light_count(), 2u);
    node* first = s.light_root->child(0);
    EXPECT_EQ(first->name(), "spot2");  // fresh numbers, not the saved names
    // One counter serves both types: the two lights added by hand came first, so the loaded spot
    // gets 2 and the loaded point light gets 3.
    EXPECT_EQ(s.light_root->child(1)->name(), "point3");
    const light* l = first->get<light>();
    EXPECT_EQ(l->type, light_type::spot);
    EXPECT_EQ(l->intensity, 2.5f);
    EXPECT_EQ(l->shadows, shadow_mode::soft);
    EXPECT_EQ(l->inner_spot_angle_deg, 30.0f);
    EXPECT_NEAR(first->local_position().x, 0.12f, 1e-6f);
    EXPECT_EQ(first->get<bone_angle>()->m_angle, glm::vec3(10, 20, 30));
}

// The limit is strict: a weight of exactly 1.0 is not written and comes back as 0, while 1.5 is
// written and returns unchanged.
TEST(scene_record, only_weights_above_one_are_kept_and_the_rest_come_back_zero) {
    studio_fixture s(6);
    girl& g = s.model(0);
    g.set_blend(1, 1.0f);
    g.set_blend(2, 1.5f);
    g.set_blend(4, 100.0f);
    ASSERT_TRUE(s.save->save("face"));
    const auto f = fields_of(stored(s, "face"));
    // Only shapes 2 and 4 pass the limit. Each takes four fields, namely the empty one, the
    // keyword, the index and the weight, which makes 8.
    ASSERT_EQ(f.size(), 49u + 8u);
    // Each face section has an empty field before it; they come between back and pre_player.
    const std::size_t face = section_start(f, "face");
    EXPECT_EQ(f[face - 1], "");
    EXPECT_EQ(face - 1, field_position(f, "back", "blur") + 1);
    EXPECT_EQ(f[field_position(f, "face", "index")], "2");
    EXPECT_EQ(f[field_position(f, "face", "weight")], "1.5");
    EXPECT_EQ(f[field_position(f, "face", "index", 1)], "4");
    // Shape 0 is raised after saving and is not in the record, so it returns to 0 only if load
    // clears the weights that the record does not name.
    g.set_blend(0, 30.0f);
    ASSERT_TRUE(s.save->load("face"));
    EXPECT_EQ(g.get_blend(0), 0.0f);
    EXPECT_EQ(g.get_blend(1), 0.0f);
    EXPECT_EQ(g.get_blend(2), 1.5f);
    EXPECT_EQ(g.get_blend(4), 100.0f);
}

// Comparing the texts of two saves covers the whole record at once, so a field that is written but
// not read back shows up as soon as its value differs from what the scene held before the load.
TEST(scene_record, save_then_load_then_save_gives_the_same_text) {
    studio_fixture s;
    s.hub->show_back("garden");
    s.hub->blur_back(2.25f);
    s.back_root->set_local_position({0.5f, 0, 4});
    s.back_root->set_local_scale(glm::vec3(1.5f));
    s.back_root->get<bone_angle>()->m_angle = {0, 15, 0};
    s.hub->set_model("porcelain");
    s.model(1).m_head->m_angle = {5, -10, 0};
    s.model(1).m_eyes[1]->set_enabled(false);
    s.model(1).poser("sit");
    s.cam->fov_deg = 35;
    s.cam->owner().get<bone_angle>()->m_angle = {12, 200, 0};
    s.rig->set_local_position({1.25f, 0, -2.5f});
    s.vol->profile.bloom->set_tint({1, 0.8f, 0.6f, 1});
    s.vol->profile.vignette->active = false;
    s.w->ambient_color = {0.3f, 0.2f, 0.1f, 1};
    s.hub->add_light(light_type::directional)->intensity = 0.8f;
    s.model(1).set_blend(3, 55.5f);
    ASSERT_TRUE(s.save->save("whole"));
    const std::string first = stored(s, "whole");

    // Change everything, then load.
    s.hub->set_model("wood");
    s.hub->show_back("studio_grey");
    s.cam->fov_deg = 70;
    s.rig->set_local_position({0, 0, 0});
    s.vol->profile.vignette->active = true;
    s.hub->remove_child(s.light_root);
    s.frames(1);
    ASSERT_TRUE(s.save->load("whole"));
    s.frames(1);
    EXPECT_EQ(s.hub->m_girl, &s.model(1));
    EXPECT_EQ(s.cam_rot->m_cam_angle, glm::vec3(12, 200, 0));
    // The old angle must take the loaded value together with the current one, so that the two
    // agree after a load and show no difference between them.
    EXPECT_EQ(s.cam_rot->m_old_cam_angle, glm::vec3(12, 200, 0));
    ASSERT_TRUE(s.save->save("again"));
    EXPECT_EQ(stored(s, "again"), first);
}

// Covers both shapes of a 101 record: one whose back section ends before the blur, and one that
// carries the extra field anyway.
TEST(scene_record, version_101_records_have_no_blur_field) {
    studio_fixture s;
    s.hub->show_back("garden");
    s.hub->blur_back(4.0f);
    ASSERT_TRUE(s.save->save("base"));
    auto f = fields_of(stored(s, "base"));
    // Rewrite as version 101 without the blur field.
    std::vector<std::string> old = f;
    old[field_position(f, "ver", "version")] = "101";
    old.erase(old.begin() + static_cast<std::ptrdiff_t>(field_position(f, "back", "blur")));
    std::string text;
    // The loop leaves out the final empty field, since the bar after the last value brings it back
    // when the text is split. Writing it too would add a second empty field.
    for (std::size_t i = 0; i + 1 < old.size(); ++i) text += old[i] + "|";
    // The blur is changed after saving, so a result of 1 means the load left it alone, and 4 would
    // mean it was taken from the record.
    s.hub->blur_back(1.0f);
    s.store->set_string("v101", text);
    ASSERT_TRUE(s.save->load("v101"));
    EXPECT_EQ(s.hub->get_blur_back(), 1.0f);

    // A 101 record that still carries a blur: the field is skipped and the blur stays.
    f[field_position(f, "ver", "version")] = "101";
    text.clear();
    for (std::size_t i = 0; i + 1 < f.size(); ++i) text += f[i] + "|";
    s.store->set_string("v101blur", text);
    ASSERT_TRUE(s.save->load("v101blur"));
    EXPECT_EQ(s.hub->get_blur_back(), 1.0f);
    // The back section before the stray field still applies, so skipping the blur does not cost
    // the rest of the section.
    EXPECT_EQ(s.hub->m_back, s.back_root->find("garden"));
}

TEST(scene_record, fields_no_section_names_are_skipped_one_by_one_wherever_they_stand) {
    studio_fixture s;
    s.cam->fov_deg = 41;
    ASSERT_TRUE(s.save->save("base"));
    auto f = fields_of(stored(s, "base"));
    // What a newer writer might add: an unknown section with fields of every form, before the
    // camera rig and after the last field.
    const std::vector<std::string> extra = {"joints", "2", "spine", "(1.00, 2.00, 3.00)", "True", ""};
    f.insert(f.begin() + static_cast<std::ptrdiff_t>(section_start(f, "pre_player")), extra.begin(), extra.end());
    // Inserted before the final empty field, so that the unknown fields stand between the last
    // real value and the closing bar after the join.
    f.insert(f.end() - 1, extra.begin(), extra.end());
    std::string text;
    for (std::size_t i = 0; i + 1 < f.size(); ++i) text += f[i] + "|";
    s.store->set_string("newer", text);
    s.cam->fov_deg = 70;
    ASSERT_TRUE(s.save->load("newer"));
    EXPECT_EQ(s.cam->fov_deg, 41.0f);  // the sections after the unknown fields still apply
    // The new save equals the first one, so unknown fields are passed over on load and are not
    // carried into the next record.
    ASSERT_TRUE(s.save->save("again"));
    EXPECT_EQ(stored(s, "again"), stored(s, "base"));
}

// The list starts with a name that contains the new one: a plain search for scene1 would find it
// inside scene10 and never add it. Saving the same name twice must not list it twice, and the
// autosave is listed under its own key.
TEST(scene_record, save_list_keeps_first_saving_order_and_exact_names) {
    studio_fixture s;
    s.store->set_string("list", "scene10|");
    ASSERT_TRUE(s.save->save("scene1"));
    EXPECT_EQ(stored(s, "list"), "scene10|scene1|");
    ASSERT_TRUE(s.save->save("scene1"));
    EXPECT_EQ(stored(s, "list"), "scene10|scene1|");
    ASSERT_TRUE(s.save->save_temp());
    EXPECT_EQ(stored(s, "list"), "scene10|scene1|temp_101|");
}

// The bar separates the names in the list, so a|b would read back as two scenes. The name is
// refused before the record or the list is written.
TEST(scene_record, a_name_with_a_bar_is_refused_and_nothing_is_stored) {
    studio_fixture s;
    EXPECT_FALSE(s.save->save("a|b"));
    EXPECT_FALSE(s.store->has_key("a|b"));
    EXPECT_FALSE(s.store->has_key("list"));
    EXPECT_TRUE(s.log.contains("a|b"));
}

TEST(scene_record, a_bad_record_changes_nothing_and_names_the_field) {
    struct tcase {
        std::string mutate_from, mutate_to;  // first occurrence in a good record
        std::string expected_in_error;
    };
    // Each case breaks another kind of value: a number, a light type, a flag and a vector. The
    // last one inserts two fields, so the walk meets a name and then a vector with only two parts.
    const std::vector<tcase> cases = {
        {"|cam|1.4|", "|cam|high|", "field "},
        {"|light|0|", "|light|7|", "light type"},
        {"|True|", "|Yes|", "True or False"},
        {"|back|", "|back|garden|(0.00, 0.00)|", "vector"},
    };
    for (const auto& t : cases) {
        studio_fixture s(4);
        s.hub->add_light(light_type::spot);
        s.model(0).set_blend(2, 60);
        ASSERT_TRUE(s.save->save("good"));
        std::string bad = stored(s, "good");
        const auto at = bad.find(t.mutate_from);
        ASSERT_NE(at, std::string::npos) << t.mutate_from << " in " << bad;
        bad.replace(at, t.mutate_from.size(), t.mutate_to);
        s.store->set_string("bad", bad);
        s.frames(1);
        // The log is cleared after the good save, so the expected words can only come from the
        // refused load.
        s.log.clear_recent();
        EXPECT_FALSE(s.save->load("bad")) << t.mutate_to;
        s.frames(1);
        // A load that cleared the scene before checking the record would leave no light and a
        // weight of 0 here.
        EXPECT_EQ(s.light_count(), 1u) << t.mutate_to;
        EXPECT_EQ(s.model(0).get_blend(2), 60.0f);
        EXPECT_TRUE(s.log.contains(t.expected_in_error)) << t.mutate_to;
    }
    // A record cut short inside a section.
    studio_fixture s;
    // Both values after cam are good numbers, so the refusal comes from the missing fields and not
    // from a bad one.
    s.store->set_string("short", "ver|102|cam|1.4|60|");
    EXPECT_FALSE(s.save->load("short"));
    EXPECT_TRUE(s.log.contains("ends inside a cam section"));
}

// A record with NaN or an infinity (or a number too large for a float) would black out the view and
// every photo: it fails the check as a whole, and a scene holding such a number is never written.
TEST(scene_record, non_finite_numbers_fail_the_check_and_are_never_written) {
    struct tcase {
        const char* section;
        const char* field;
        const char* text;
    };
    // The texts 1e39 and -1e39 are finite as written but lie beyond the float limit of about
    // 3.4e38, so they count as infinite. One bad part inside a color or vector is enough to refuse
    // the record.
    const std::vector<tcase> cases = {
        {"cam", "fov", "NaN"},           {"cam", "height", "Infinity"},      {"cam", "fov", "1e39"},
        {"cam", "ambient", "1,NaN,1,1"}, {"light", "position", "(0.00, -Infinity, 1.00)"},
        {"light", "intensity", "-1e39"}, {"pre_player", "rig_position", "(NaN, 0.00, 0.00)"},
        {"back", "blur", "nan"},
    };
    for (const auto& t : cases) {
        studio_fixture s(4);
        s.hub->add_light(light_type::spot);
        s.frames(1);
        ASSERT_TRUE(s.save->save("good"));
        auto f = fields_of(stored(s, "good"));
        f[field_position(f, t.section, t.field)] = t.text;
        std::string bad;
        for (std::size_t i = 0; i + 1 < f.size(); ++i) bad += f[i] + "|";
        s.store->set_string("bad", bad);
        s.log.clear_recent();
        EXPECT_FALSE(s.save->load("bad")) << t.section << " " << t.field << " " << t.text;
        EXPECT_TRUE(s.log.contains("finite")) << t.text;
        s.frames(1);
        EXPECT_EQ(s.light_count(), 1u);
    }
    // The writer's side: a scene that holds a non-finite number is not saved, the old record stays.
    studio_fixture s;
    ASSERT_TRUE(s.save->save("kept"));
    const std::string before = stored(s, "kept");
    // The number goes bad only after a good save, so the test can see that the failed save leaves
    // the earlier text in place.
    s.cam->fov_deg = std::numeric_limits<float>::quiet_NaN();
    s.log.clear_recent();
    EXPECT_FALSE(s.save->save("kept"));
    EXPECT_FALSE(s.save->save_temp());
    EXPECT_TRUE(s.log.contains("not a finite number"));
    EXPECT_EQ(stored(s, "kept"), before);
    EXPECT_FALSE(s.store->has_key("temp_101"));
}

TEST(scene_record, missing_records_use_the_default_and_keyword_names_do_not_derail) {
    studio_fixture s;
    s.hub->set_model("porcelain");
    ASSERT_TRUE(s.save->load("never_saved"));  // m_temp names the wood model
    EXPECT_EQ(s.hub->m_girl, &s.model(0));

    // The record now holds keywords as plain values. The reader must step over a section by its
    // length, because one that looked for keywords in every field would start a girl section at
    // the model's name.
    s.model(1).owner().set_name("girl");  // a model named like a keyword
    s.hub->m_girls[1] = &s.model(1);
    s.hub->set_model("girl");
    s.model(1).poser("cam");                 // and a pose named like one
    ASSERT_TRUE(s.save->save("tricky"));
    s.hub->set_model("wood");
    ASSERT_TRUE(s.save->load("tricky"));
    EXPECT_EQ(s.hub->m_girl, &s.model(1));
    EXPECT_EQ(s.model(1).m_poser, "cam");
}

// Finite values outside an effect's range do not refuse the record: the load succeeds and each
// value moves to the nearest limit, so -1 becomes 0, 500 becomes 300 and 0.001 becomes 0.01.
TEST(scene_record, effect_values_from_a_record_are_clamped_to_their_domains) {
    studio_fixture s;
    ASSERT_TRUE(s.save->save("fx"));
    auto f = fields_of(stored(s, "fx"));
    f[field_position(f, "cam", "bloom.threshold")] = "-1";
    f[field_position(f, "cam", "depth.focal_length")] = "500";
    f[field_position(f, "cam", "vignette.smoothness")] = "0.001";
    std::string text;
    for (std::size_t i = 0; i + 1 < f.size(); ++i) text += f[i] + "|";
    s.store->set_string("fx", text);
    ASSERT_TRUE(s.save->load("fx"));
    EXPECT_EQ(s.vol->profile.bloom->threshold(), 0.0f);
    EXPECT_EQ(s.vol->profile.depth->focal_length(), 300.0f);
    EXPECT_EQ(s.vol->profile.vignette->smoothness(), 0.01f);
}

TEST(scene_record, a_corrupt_autosave_falls_back_to_the_default_at_start_and_is_kept_aside_first) {
    studio_fixture s;
    s.hub->set_model("porcelain");
    s.store->set_string("temp_101", "ver|102|cam|broken|");
    // Puts the broken autosave on disk before the start is imitated, as it would be after an
    // earlier run.
    ASSERT_TRUE(s.store->save());
    EXPECT_TRUE(s.save->load_temp());
    EXPECT_EQ(s.hub->m_girl, &s.model(0));
    EXPECT_TRUE(s.log.contains("kept under 'lumetta/recovery'"));
    // The next autosave replaces the autosave only: the user's scene survives, durably.
    ASSERT_TRUE(s.save->save_temp());
    // Opening the file again reads what reached the disk, so a recovery copy held only in memory
    // would fail here.
    auto reopened = persistent_store::open(s.store->file(), s.log);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->get_string("lumetta/recovery"), "ver|102|cam|broken|");
    EXPECT_NE(reopened->get_string("temp_101"), "ver|102|cam|broken|");
}

}  // namespace
}  // namespace lumetta
