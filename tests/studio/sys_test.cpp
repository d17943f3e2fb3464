/*
 * Checks the hub of a studio: startup size, language table, models, backdrops, lights, node
 * removal and the debug label. Most tests build their own studio_fixture, call the hub and then
 * read the result from the nodes, the screen or the log. The working resolution and the locale
 * choice are plain functions and are tested without a studio. Several checks pin what stays behind
 * after a call, such as a current model or backdrop that is still set though hidden.
 */
#include <gtest/gtest.h>

#include "support/studio_fixture.h"

namespace lumetta {
namespace {

using testing::studio_fixture;

// Sizes are cut to whole pixels, not rounded: 1920 * 600 / 1080 = 1066.67 gives 1066. In exact
// arithmetic 1127 * 600 / 1127 is 600, so the expected 599 pins the float result falling just
// short before the cut.
TEST(hub_startup, working_resolution_is_600_high_in_single_precision) {
    EXPECT_EQ(sys::working_resolution({2400, 1080}), glm::ivec2(1333, 600));
    EXPECT_EQ(sys::working_resolution({2436, 1127}), glm::ivec2(1296, 599));
    EXPECT_EQ(sys::working_resolution({1920, 1080}), glm::ivec2(1066, 600));
}

TEST(hub_startup, records_native_size_switches_resolution_and_shows_the_ui) {
    studio_fixture s;
    // The hub keeps the native size while the screen already reports the working one, so the two
    // can't stand in for each other.
    EXPECT_EQ(s.hub->m_size, glm::ivec2(2400, 1080));
    EXPECT_EQ(s.services.screen.resolution(), glm::ivec2(1333, 600));
    EXPECT_TRUE(s.services.screen.full_screen());
    EXPECT_EQ(sys::_instance, s.hub);
    EXPECT_TRUE(s.ui_root->active_self());
}

// A studio torn down with its world (no on_destroy) must not leave the single instance pointing
// at its freed hub for whatever runs before the next studio starts.
TEST(hub_startup, a_torn_down_studio_leaves_no_single_instance_behind) {
    {
        studio_fixture s;
        // Without this check the last one would also pass if the instance had never been set.
        ASSERT_EQ(sys::_instance, s.hub);
    }
    EXPECT_EQ(sys::_instance, nullptr);
}

// Only zh locales marked CN, SG or Hans give cn; other Chinese ones, bare zh included, give tw,
// and the remaining languages fall back to en. Both the underscore and the hyphen form must be
// understood.
TEST(hub_language, system_language_picks_the_interface_language) {
    struct tcase {
        const char* locale;
        e_Language expected;
    };
    for (const tcase& t : std::vector<tcase>{{"zh_CN.UTF-8", e_Language::cn},
                                             {"zh_SG", e_Language::cn},
                                             {"zh-Hans", e_Language::cn},
                                             {"zh_TW.UTF-8", e_Language::tw},
                                             {"zh_HK", e_Language::tw},
                                             {"zh", e_Language::tw},
                                             {"ja_JP.UTF-8", e_Language::en},
                                             {"de_DE", e_Language::en},
                                             {"en", e_Language::en}})
        EXPECT_EQ(language_for_locale(t.locale), t.expected) << t.locale;
}

TEST(hub_language, table_lookup_by_language_with_null_for_missing_and_bad_rows_skipped) {
    studio_fixture s;
    s.hub->load_language_table(
        "id,cn,tw,en\n"
        "10043,背景,背景,Backdrop\n"
        "10062,旧,舊,old\n"
        "10062,保存,保存,Save\n"
        "10070,,空,\n"
        "x1,a,b,c\n"
        "10080,short\n"
        ",zero,zero,zero\n");
    s.hub->m_Language_id = e_Language::en;
    EXPECT_EQ(s.hub->get_language(10043), "Backdrop");
    EXPECT_EQ(s.hub->get_language(10062), "Save");  // the later row wins
    // The rule works per cell: this row's tw text is still found below.
    EXPECT_EQ(s.hub->get_language(10070), "0");     // an empty cell reads as 0
    EXPECT_EQ(s.hub->get_language(10080), "null");  // short row skipped
    EXPECT_EQ(s.hub->get_language(0), "zero");      // empty number files under 0
    EXPECT_EQ(s.hub->get_language(99999), "null");
    // Switching the language needs no reload, because the lookup picks the column from
    // m_Language_id at each call.
    s.hub->m_Language_id = e_Language::tw;
    EXPECT_EQ(s.hub->get_language(10062), "保存");
    EXPECT_EQ(s.hub->get_language(10070), "空");
    s.hub->m_Language_id = e_Language::cn;
    EXPECT_EQ(s.hub->get_language(10043), "背景");
    EXPECT_TRUE(s.log.contains("line 6"));
    EXPECT_TRUE(s.log.contains("line 7"));
}

TEST(hub_language, a_broken_quote_costs_its_line_only_and_is_logged_and_an_empty_table_is_an_error) {
    studio_fixture s;
    s.hub->m_Language_id = e_Language::en;
    s.hub->load_language_table(
        "id,cn,tw,en\n"
        "10043,背景,背景,Backdrop\n"
        "10057,点光源,點光源,\"Point light\n"
        "10058,聚光灯,聚光燈,Spot light\n"
        "10300,名称,名稱,\"A name can't contain \"\"|\"\".\"\n"
        "10062,载入,載入,Load\n");
    EXPECT_EQ(s.hub->get_language(10043), "Backdrop");
    EXPECT_EQ(s.hub->get_language(10057), "Point light");
    EXPECT_EQ(s.hub->get_language(10058), "Spot light");
    EXPECT_EQ(s.hub->get_language(10300), "A name can't contain \"|\".");
    EXPECT_EQ(s.hub->get_language(10062), "Load");
    EXPECT_TRUE(s.log.contains("error: language table line 3: a quote")) << s.log.recent().back();

    // A table with only its header is as much an error as no text at all. Each gets a new studio,
    // so the first one's log entry can't satisfy the second check.
    for (const char* table : {"", "id,cn,tw,en\n"}) {
        studio_fixture empty;
        empty.hub->load_language_table(table);
        EXPECT_TRUE(empty.log.contains("error: the language table")) << "'" << table << "'";
    }
}

TEST(hub_models, set_model_shows_one_and_an_unknown_name_hides_all) {
    studio_fixture s;
    s.hub->set_model("porcelain");
    EXPECT_EQ(s.hub->m_girl, &s.model(1));
    EXPECT_FALSE(s.model(0).owner().active_self());
    EXPECT_TRUE(s.model(1).owner().active_self());
    s.hub->set_model("nobody");
    // An unknown name hides the shown model but leaves m_girl on it, so a set m_girl doesn't mean
    // that a model is visible.
    EXPECT_EQ(s.hub->m_girl, &s.model(1));
    EXPECT_FALSE(s.model(1).owner().active_self());
}

TEST(hub_backdrops, show_back_picks_one_blur_belongs_to_it_and_unknown_keeps_current) {
    studio_fixture s;
    EXPECT_EQ(s.hub->get_blur_back(), 0.0f);
    s.hub->blur_back(2.0f);  // no backdrop yet: nothing happens
    // Taken just before the call because only the difference matters: showing a backdrop binds its
    // panel exactly once more.
    const int binds = s.back_panel->bind_count();
    s.hub->show_back("garden");
    EXPECT_EQ(s.back_panel->bind_count(), binds + 1);
    node* garden = s.back_root->find("garden");
    EXPECT_EQ(s.hub->m_back, garden);
    EXPECT_TRUE(garden->active_self());
    s.hub->blur_back(3.0f);
    EXPECT_EQ(s.hub->get_blur_back(), 3.0f);
    s.hub->show_back("studio_grey");
    EXPECT_EQ(s.hub->get_blur_back(), 0.0f);  // the other backdrop's own material
    s.hub->show_back("none");
    // As with the models, the unknown name hides the backdrop while m_back still points at it.
    EXPECT_EQ(s.hub->m_back, s.back_root->find("studio_grey"));
    EXPECT_FALSE(s.back_root->find("studio_grey")->active_self());
}

// One counter serves all the types, so the names run point0, spot1, point2 and the number alone
// tells lights apart.
TEST(hub_lights, add_light_names_with_a_shared_running_number_one_unit_ahead_of_the_camera) {
    studio_fixture s;
    light* p0 = s.hub->add_light(light_type::point);
    light* sp = s.hub->add_light(light_type::spot);
    light* p1 = s.hub->add_light(light_type::point);
    ASSERT_TRUE(p0 && sp && p1);
    EXPECT_EQ(p0->owner().name(), "point0");
    EXPECT_EQ(sp->owner().name(), "spot1");
    EXPECT_EQ(p1->owner().name(), "point2");
    EXPECT_EQ(sp->type, light_type::spot);
    const glm::vec3 expected = s.cam->owner().world_position() + s.cam->owner().forward();
    EXPECT_NEAR(glm::distance(p0->owner().world_position(), expected), 0.0f, 1e-5f);
    EXPECT_EQ(p0->owner().parent(), s.light_root);
    // A number that matches no light type yields null, which callers have to check for.
    EXPECT_EQ(s.hub->add_light_by_type_number(7), nullptr);
}

TEST(hub_nodes, remove_child_clears_children_by_the_end_of_the_frame_and_keeps_the_node) {
    studio_fixture s;
    s.hub->remove_child(s.light_root);  // no children: nothing
    s.hub->add_light(light_type::point);
    s.hub->add_light(light_type::directional);
    s.hub->remove_child(s.light_root);
    // Removal is deferred: both lights are still counted here and go only when the frame ends, so
    // code running in the same frame still sees them.
    EXPECT_EQ(s.light_root->child_count(), 2u);
    s.frames(1);
    EXPECT_EQ(s.light_root->child_count(), 0u);
    EXPECT_EQ(s.light_root->parent(), s.studio);
    // A null node is accepted and does nothing.
    s.hub->remove_child(nullptr);
}

TEST(hub_debug, debug_appends_lines_only_when_a_label_is_set) {
    studio_fixture s;
    // With no label set the text is dropped, not held back: it is absent from the final check.
    s.hub->debug("ignored");
    node* n = s.w->create_node("debug_text", s.ui_root);
    s.hub->m_debug = &n->add_component<label>();
    s.hub->debug("one");
    s.hub->debug("two");
    EXPECT_EQ(s.hub->m_debug->text, "one\ntwo\n");
}

}  // namespace
}  // namespace lumetta
