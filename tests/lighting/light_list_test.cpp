// The light list on the shipped layout: rows from the live light root, adding lights, picking a
// row, the ambient colour, and who owns the colour picker's slots when the light list, the light
// editor and the camera panel share it.
#include <vector>

#include "camera/ui_cam.h"
#include "light_fixture.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

using testing::light_panels;

std::vector<std::string> row_names(const node& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows.children())
        if (!r->destroy_pending() && r->active_self()) out.push_back(r->name());
    return out;
}

TEST_F(light_panels, each_showing_lists_the_lights_in_child_order_and_skips_other_children) {
    node* rows = ui.at(in_list("lights"));
    ASSERT_NE(rows, nullptr);
    ui.show("light_list");
    EXPECT_TRUE(row_names(*rows).empty());

    s.hub->add_light(1);                          // spot0
    s.w->create_node("not_a_light", s.light_root);  // no row for it
    s.hub->add_light(0);                          // point1
    ui.press("light_list/close");
    ui.show("light_list");
    EXPECT_EQ(row_names(*rows), (std::vector<std::string>{"spot0", "point1"}));
    // Rows read as the type and the place among the lights of that type, whatever the node's number.
    EXPECT_EQ(text_at(in_list("lights/spot0/label")), "Spot light 1");
    EXPECT_EQ(text_at(in_list("lights/point1/label")), "Point light 1");
    // Showing it again rebuilds rather than adds.
    ui.press("light_list/close");
    ui.show("light_list");
    s.frames(1);
    EXPECT_EQ(row_names(*rows), (std::vector<std::string>{"spot0", "point1"}));
    EXPECT_EQ(rows->child_count(), 2u);

    // A light made or destroyed while the list is shown gets or loses its row at once.
    s.hub->add_light(1);  // spot2
    s.frames(1);
    EXPECT_EQ(row_names(*rows), (std::vector<std::string>{"spot0", "point1", "spot2"}));
    EXPECT_EQ(text_at(in_list("lights/spot2/label")), "Spot light 2");
    s.w->destroy(s.light_root->find("spot0"));
    s.frames(2);
    EXPECT_EQ(row_names(*rows), (std::vector<std::string>{"point1", "spot2"}));
    EXPECT_EQ(text_at(in_list("lights/spot2/label")), "Spot light 1");
}

TEST_F(light_panels, add_buttons_make_the_light_and_open_the_editor_over_the_list) {
    struct row {
        const char* button;
        light_type type;
        const char* name;
    };
    const row rows[] = {
        {"point", light_type::point, "point0"},
        {"spot", light_type::spot, "spot1"},  // one running number across templates
        {"dir", light_type::directional, "directional2"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.button);
        ui.show("light_list");
        ui.press(in_list(r.button));
        light* made = editor->live_light();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->type, r.type);
        EXPECT_EQ(made->owner().name(), r.name);
        EXPECT_EQ(made->owner().parent(), s.light_root);
        EXPECT_TRUE(shown("light_panel"));
        EXPECT_TRUE(shown("light_list"));
        EXPECT_NE(ui.at(in_list(std::string("lights/") + r.name)), nullptr);  // listed at once
        ui.press("light_panel/close");
        ui.press("light_list/close");
    }
}

TEST_F(light_panels, a_row_opens_the_editor_on_its_light_and_a_deleted_light_loses_its_row) {
    light* first = s.hub->add_light(0);
    light* second = s.hub->add_light(1);
    ui.show("light_list");
    ui.press(in_list("lights/spot1"));
    EXPECT_EQ(editor->live_light(), second);
    EXPECT_FALSE(shown("light_list"));
    EXPECT_TRUE(shown("light_panel"));
    ui.press("light_panel/close");

    // The editor opened on a listed light some other way (a tap): deleting it there leaves the
    // list shown without its row.
    ui.show("light_list");
    editor->init(first);
    s.frames(1);
    ui.press(in_editor("delect"));
    s.frames(1);
    EXPECT_TRUE(shown("light_list"));
    EXPECT_FALSE(shown("light_panel"));
    EXPECT_FALSE(shown(in_list("lights/point0")));
    EXPECT_TRUE(shown(in_list("lights/spot1")));
}

TEST_F(light_panels, the_ambient_swatch_edits_the_scenes_ambient_colour_through_the_picker) {
    s.w->ambient_color = {0.2f, 0.2f, 0.3f, 1};
    ui.show("light_list");
    EXPECT_EQ(ui.get<image>(in_list("color/color"))->color, s.w->ambient_color);
    ui.press(in_list("color/color"));
    EXPECT_TRUE(shown("color_picker"));
    EXPECT_TRUE(shown("light_list"));  // the list stays open beside the picker
    EXPECT_EQ(picker->color(), glm::vec4(0.2f, 0.2f, 0.3f, 1));
    picker->set_color({0.5f, 0.1f, 0.1f, 1});
    EXPECT_EQ(s.w->ambient_color, glm::vec4(0.5f, 0.1f, 0.1f, 1));
    ui.press("color_picker/close");
    EXPECT_TRUE(shown("light_list"));
    EXPECT_EQ(ui.get<image>(in_list("color/color"))->color, glm::vec4(0.5f, 0.1f, 0.1f, 1));
}

// ---- one picker, three panels ----

struct picker_slots : light_panels {
    light* edited = nullptr;
    picker_slots() {
        ui.add("camera");
        edited = s.hub->add_light(0);
    }
    // The three targets the picker can write into.
    glm::vec4 light_colour() const { return edited->color; }
    glm::vec4 ambient() const { return s.w->ambient_color; }
    glm::vec4 bloom_tint() const { return s.vol->profile.bloom->tint(); }

    // Shows only `panel` (binding it as a showing does) and presses its swatch.
    void open_from(const std::string& panel) {
        for (const char* p : {"light_list", "light_panel", "cam_panel"}) ui.at(p)->set_active(false);
        s.frames(1);
        if (panel == "light_panel") editor->init(edited);
        else ui.show(panel);
        s.frames(1);
        const char* swatch = panel == "light_list" ? "light_list/Content/List/color/color"
                             : panel == "light_panel" ? "light_panel/Content/List/color/color"
                                                      : "cam_panel/Content/List/tint/color";
        ui.press(swatch);
        ASSERT_TRUE(shown("color_picker")) << panel;
    }
};

TEST_F(picker_slots, the_panel_that_opened_the_picker_last_owns_it_whatever_was_bound_since) {
    struct row {
        const char* opener;
        glm::vec4 colour;
    };
    const row rows[] = {
        {"light_list", {0.9f, 0.1f, 0.1f, 1}}, {"light_panel", {0.1f, 0.9f, 0.1f, 1}},
        {"cam_panel", {0.1f, 0.1f, 0.9f, 1}},  {"light_panel", {0.8f, 0.8f, 0.1f, 1}},
        {"light_list", {0.1f, 0.8f, 0.8f, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.opener);
        const glm::vec4 was[3] = {light_colour(), ambient(), bloom_tint()};
        open_from(r.opener);
        // Showing and so binding the other two panels while the picker is open takes nothing from it.
        for (const char* p : {"light_list", "cam_panel"})
            if (std::string(p) != r.opener) ui.show(p);
        if (std::string(r.opener) != "light_panel") editor->init(edited);
        picker->set_color(r.colour);
        const std::string opener = r.opener;
        EXPECT_EQ(light_colour(), opener == "light_panel" ? r.colour : was[0]);
        EXPECT_EQ(ambient(), opener == "light_list" ? r.colour : was[1]);
        EXPECT_EQ(bloom_tint(), opener == "cam_panel" ? r.colour : was[2]);
        picker->close();
        s.frames(1);
        // Closing refreshes the opener's swatch from its own target.
        const char* swatch = opener == "cam_panel" ? "cam_panel/Content/List/tint/color" : nullptr;
        const std::string path = swatch ? swatch : opener + "/Content/List/color/color";
        EXPECT_EQ(ui.get<image>(path)->color, r.colour);
    }
}

}  // namespace
}  // namespace lumetta
