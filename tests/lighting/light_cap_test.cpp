// The set holds at most 16 lights, the most the renderer draws: the add buttons say so at the cap,
// a record with more loads its first 16 and says so.
#include <gtest/gtest.h>

#include "core/sys.h"
#include "core/ui_double_select.h"
#include "lighting/ui_add_light.h"
#include "persistence/ui_save.h"
#include "platform/persistent_store.h"
#include "platform/scene/node.h"
#include "platform/ui/label.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

// Drives the running studio into the sixteen-light limit from two sides: by pressing an add button
// over and over, and by loading a record longer than the limit allows. Both paths end in the same
// shared dialog, m_double_select, so notice() reads its text while the dialog is active and
// returns a marker otherwise. Each test first clears the lights and runs a frame, so the count
// starts from zero.
struct light_cap : testing::running_studio {
    sys& hub() { return *app->hub(); }
    std::string notice() {
        ui_double_select* d = hub().m_double_select;
        return d->owner().active_self() ? d->m_text->text : std::string("(no notice)");
    }
};

TEST_F(light_cap, the_add_buttons_say_so_at_sixteen_lights_and_add_none) {
    hub().clear_lights();
    app->frame();
    press("tool/light");
    for (int i = 0; i < sys::max_lights; ++i) {
        // Each add opens the light editor over the list, so it is closed again before the next
        // press.
        press("Content/List/point");
        press("light_panel/close");
    }
    ASSERT_EQ(hub().light_count(), sys::max_lights);
    // The hub itself refuses at the cap and returns null, so callers have to check the pointer.
    EXPECT_EQ(hub().add_light(1), nullptr);
    press("Content/List/spot");
    EXPECT_EQ(hub().light_count(), sys::max_lights);
    EXPECT_EQ(notice(), hub().get_language(ui_add_light::text_light_cap));
    // The comparison above would also hold if both sides were the placeholder "null"; this rules
    // that out.
    EXPECT_NE(notice(), "null");
    press("plane/ok");
    EXPECT_FALSE(hub().m_double_select->owner().active_self());
}

TEST_F(light_cap, a_record_with_more_lights_loads_the_first_sixteen_and_says_so) {
    hub().clear_lights();
    app->frame();
    for (int i = 0; i < 3; ++i) hub().add_light(1);
    app->frame();
    std::string error;
    const std::string three = app->save_panel()->build_record(error);
    ASSERT_FALSE(three.empty()) << error;
    // Twenty light sections, the intensity telling them apart.
    const auto first = three.find("light|");
    const auto after = three.find("girl|");
    // The three lights come unedited from one template, so their sections are equally long and a
    // third of the span is exactly one section.
    const std::string one = three.substr(first, (after - first) / 3);
    std::string lights;
    for (int i = 0; i < 20; ++i) {
        std::string l = one;
        const auto at = l.find('|', l.find('|', 6) + 1);  // light|type|intensity|
        // "light|" fills indexes 0 to 5, so the search from 6 finds the bar after the type. In
        // "light|1|1|" the bars are at 7 and 9, and the one character at 8 is replaced.
        l.replace(l.find('|', 6) + 1, at - l.find('|', 6) - 1, std::to_string(i + 1));
        lights += l;
    }
    const std::string twenty = three.substr(0, first) + lights + three.substr(after);
    app->store().set_string("many", twenty);
    ASSERT_TRUE(app->save_panel()->load("many"));
    app->frame();
    EXPECT_EQ(hub().light_count(), sys::max_lights);
    // Ends up as the intensity of the last live child. The sections were numbered from 1, so 16
    // means the last four were the ones dropped.
    float last = 0;
    for (const auto& c : hub().m_light_root->children())
        if (!c->destroy_pending()) last = c->get_in_children<light>(true)->intensity;
    EXPECT_EQ(last, 16.0f);
    EXPECT_TRUE(app->log().contains("holds 20 lights"));
    EXPECT_EQ(notice(), hub().get_language(ui_save::text_lights_left_out));
}

}  // namespace
}  // namespace lumetta
