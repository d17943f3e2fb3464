// Rectangles with anchors at different aspect ratios, screen/local conversion, the layout pass and
// placing a floating box clear of others.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ui/clear_placement.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/joystick.h"
#include "platform/ui/layout.h"
#include "ui_test_fixture.h"

namespace lumetta {
namespace {

using testing::ui_fixture;

// Areas are in screen pixels with y counted up from the bottom, so x and y name the lower left
// corner. The four checks are EXPECTs, so one wrong area reports each side that is off and the
// test goes on.
void expect_area(const rect_area& a, float x, float y, float w, float h) {
    EXPECT_NEAR(a.x, x, 1e-3f);
    EXPECT_NEAR(a.y, y, 1e-3f);
    EXPECT_NEAR(a.w, w, 1e-3f);
    EXPECT_NEAR(a.h, h, 1e-3f);
}

// The same layout at 4:3 and 20:9, at two pixel densities: corners stay at their corners and
// sizes scale with the height only.
TEST(ui_rect, anchored_rectangles_keep_their_corners_from_4_3_to_20_9) {
    struct screen_case {
        glm::ivec2 res;
    };
    for (glm::ivec2 res : {glm::ivec2(800, 600), glm::ivec2(1333, 600), glm::ivec2(2400, 1080), glm::ivec2(1440, 1080)}) {
        SCOPED_TRACE(::testing::Message() << res.x << "x" << res.y);
        ui_fixture f(res);
        // The screen is 600 units high at each resolution, so s is pixels per unit: 2400x1080
        // gives s = 1.8 and a width of 1333.3 units, 1440x1080 the same s but only 800 units.
        const float s = res.y / 600.0f;
        const float width_units = res.x / s;
        // A tool bar along the bottom, inset 10 units; a 120x60 button at the top right corner.
        rect& bar = f.ui->create_child("bar")->add_component<rect>();
        // Anchors first, then the offsets of the lower left and upper right corners from them: the
        // bar runs from 10 units to the width less 10, and from 10 to 90 units up, so it is 80
        // high.
        bar.stretch({0, 0}, {1, 0}, {10, 10}, {-10, 90});
        rect& corner = f.ui->create_child("corner")->add_component<rect>();
        corner.pivot = {1, 1};
        // With the pivot at the top right, the position is that of the top right corner: 20 units
        // in from both edges, which puts the left edge 20 + 120 = 140 units from the screen's
        // right.
        corner.place({1, 1}, {-20, -20}, {120, 60});
        // Inside the bar, a child centred in it.
        rect& inner = bar.owner().create_child("inner")->add_component<rect>();
        inner.place({0.5f, 0.5f}, {0, 0}, {40, 40});

        expect_area(bar.screen_rect(), 10 * s, 10 * s, (width_units - 20) * s, 80 * s);
        expect_area(corner.screen_rect(), res.x - 140 * s, res.y - 80 * s, 120 * s, 60 * s);
        // The bar's insets are equal, so its middle is the screen's middle; its centre is 10 + 40
        // = 50 units up, and half the child's height below that is 30.
        expect_area(inner.screen_rect(), res.x * 0.5f - 20 * s, 30 * s, 40 * s, 40 * s);
        EXPECT_NEAR(corner.size().x, 120.0f, 1e-3f);
        // Local points are in units from the pivot, y up.
        const glm::vec2 local = corner.screen_to_local(glm::vec2(res.x - 20 * s - 30 * s, res.y - 20 * s - 15 * s));
        // The pivot is already 20 units in from the corner, so only the further 30 left and 15
        // down remain, the same at every scale.
        EXPECT_NEAR(local.x, -30.0f, 1e-3f);
        EXPECT_NEAR(local.y, -15.0f, 1e-3f);
        // The button covers 20 to 140 units from the right edge: 80 is its middle, 150 is 10 units
        // past its left side.
        EXPECT_TRUE(corner.contains(glm::vec2(res.x - 80 * s, res.y - 50 * s)));
        EXPECT_FALSE(corner.contains(glm::vec2(res.x - 150 * s, res.y - 50 * s)));
        // A node with no rect fills its parent.
        node* plain = bar.owner().create_child("plain");
        expect_area(ui_area_screen(*plain), 10 * s, 10 * s, (width_units - 20) * s, 80 * s);
    }
}

TEST(ui_rect, set_size_and_set_position_work_about_the_pivot) {
    ui_fixture f;
    rect& r = f.ui->create_child("r")->add_component<rect>();
    r.pivot = {0, 1};
    r.place({0, 1}, {10, -10}, {100, 50});
    r.set_size({200, 80});
    // The pivot is the top left corner, so the top stays at 590 and the extra height goes
    // downward: 590 - 80 = 510.
    expect_area(r.screen_rect(), 10, 600 - 10 - 80, 200, 80);
    r.set_position({30, -40});
    expect_area(r.screen_rect(), 30, 600 - 40 - 80, 200, 80);
}

TEST(ui_layout, vertical_list_stacks_active_rows_from_the_top_and_fits_its_content) {
    ui_fixture f;
    node* list = f.ui->create_child("list");
    rect& lr = list->add_component<rect>();
    lr.place({0, 1}, {100, -50}, {300, 10});
    lr.pivot = {0, 1};
    lr.place({0, 1}, {100, -50}, {300, 10});
    auto& l = list->add_component<layout>();
    // Left, right, top, bottom: rows start at 100 + 10 and are 300 - 10 - 20 = 270 wide.
    l.padding = {10, 20, 5, 15};
    l.spacing = 4;
    l.fit_content = true;
    std::vector<rect*> rows;
    // Only the heights should survive the layout; the centred position and the width of 50 are
    // there to be replaced.
    for (float h : {40.0f, 60.0f, 30.0f}) {
        rect& r = list->create_child("row")->add_component<rect>();
        r.place({0.5f, 0.5f}, {0, 0}, {50, h});
        rows.push_back(&r);
    }
    rows[1]->owner().set_active(false);  // hidden rows take no room
    l.layout_now();
    const float top = 600 - 50;
    // The first row's bottom is 550 - 5 - 40 = 505. The third follows after a single spacing, at
    // 471, so the hidden row leaves no double gap.
    expect_area(rows[0]->screen_rect(), 110, top - 5 - 40, 270, 40);
    expect_area(rows[2]->screen_rect(), 110, top - 5 - 40 - 4 - 30, 270, 30);
    EXPECT_NEAR(lr.size().y, 5 + 40 + 4 + 30 + 15, 1e-3f);
    EXPECT_NEAR(lr.screen_rect().max().y, top, 1e-3f) << "the list grows downward from its top";

    rows[1]->owner().set_active(true);
    // The second row was hidden during the first pass and so was not stretched by it; that makes
    // it the row to show that its own width of 50 is kept.
    l.stretch_cross = false;
    l.layout_now();
    expect_area(rows[1]->screen_rect(), 110, top - 5 - 40 - 4 - 60, 50, 60);
    EXPECT_NEAR(lr.size().y, 5 + 40 + 4 + 60 + 4 + 30 + 15, 1e-3f);
}

TEST(ui_layout, horizontal_rows_and_grids_place_cells_left_to_right_top_to_bottom) {
    ui_fixture f;
    node* row = f.ui->create_child("row");
    // Both anchors are the same corner, so the offsets are simply the corners of a fixed 500x100
    // box.
    row->add_component<rect>().stretch({0, 0}, {0, 0}, {0, 0}, {500, 100});
    auto& h = row->add_component<layout>();
    h.kind = layout_kind::horizontal;
    h.padding = {10, 10, 10, 10};
    h.spacing = 5;
    rect& a = row->create_child("a")->add_component<rect>();
    a.place({0, 0}, {0, 0}, {60, 20});
    rect& b = row->create_child("b")->add_component<rect>();
    b.place({0, 0}, {0, 0}, {70, 20});
    h.layout_now();
    // Widths are kept along the row, while the height of 20 gives way to 100 - 10 - 10 = 80. The
    // second child starts at 10 + 60 + 5 = 75.
    expect_area(a.screen_rect(), 10, 10, 60, 80);
    expect_area(b.screen_rect(), 75, 10, 70, 80);

    node* grid = f.ui->create_child("grid");
    grid->add_component<rect>().stretch({0, 0}, {0, 0}, {0, 0}, {330, 600});
    auto& g = grid->add_component<layout>();
    g.kind = layout_kind::grid;
    g.padding = {10, 10, 10, 10};
    g.spacing = 10;
    // The cells get no size of their own and take this one. Three need 3 * 95 + 2 * 10 = 305 of
    // the 310 units inside the padding, as no gap follows the last column.
    g.cell_size = {95, 50};
    std::vector<rect*> cells;
    for (int i = 0; i < 4; ++i) cells.push_back(&grid->create_child("c")->add_component<rect>());
    g.layout_now();
    // (310 + 10) / 105 = 3 columns; the fourth cell opens the second row.
    expect_area(cells[2]->screen_rect(), 10 + 2 * 105, 600 - 10 - 50, 95, 50);
    expect_area(cells[3]->screen_rect(), 10, 600 - 10 - 50 - 10 - 50, 95, 50);
}

// ---- joystick and colour picker ----

// A 400x200 box in a 1000x600 room, 10 units kept free, beside a bar at the left and a panel at
// the right: centred when it fits, pushed aside, narrowed down to its minimum, or nowhere.
TEST(ui_clear_place, the_box_goes_into_free_room_nearest_the_middle_and_narrows_only_to_its_minimum) {
    struct place_case {
        const char* what;
        std::vector<rect_area> obstacles;
        std::optional<rect_area> expected;
    };
    const rect_area room{0, 0, 1000, 600};
    const rect_area bar{0, 0, 100, 600};
    // With the bar, free room starts at 110. A panel at 600 ends it at 590, so the box moves left
    // to 190; one at 450 leaves 330, enough for the minimum of 300; one at 400 leaves 280, too
    // little. Above the low block the box fits exactly, from 390 to 590. The middle block leaves
    // less than 400 on its left, so the box starts at 450.
    const place_case cases[] = {
        {"nothing open", {}, rect_area{300, 200, 400, 200}},
        {"a bar at the left edge", {bar}, rect_area{300, 200, 400, 200}},
        {"a wide panel at the right", {bar, {600, 0, 400, 600}}, rect_area{190, 200, 400, 200}},
        {"room only for a narrower box", {bar, {450, 0, 550, 600}}, rect_area{110, 200, 330, 200}},
        {"room only above a low block", {bar, {100, 0, 900, 380}}, rect_area{300, 390, 400, 200}},
        {"no room for the minimum", {bar, {400, 0, 600, 600}}, std::nullopt},
        {"a block in the middle sends it to the wider side", {{380, 0, 60, 600}}, rect_area{450, 200, 400, 200}},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The wanted size comes first, then the minimum; both are 200 high, so only the width can
        // give way.
        const std::optional<rect_area> got = clear_place(room, c.obstacles, {400, 200}, {300, 200}, 10);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) expect_area(*got, c.expected->x, c.expected->y, c.expected->w, c.expected->h);
    }
}

TEST(ui_joystick, direction_follows_the_knob_within_the_unit_circle_and_springs_back) {
    ui_fixture f;
    node* n = f.box(f.ui, "joy", {150, 150}, {200, 200});
    auto& j = n->add_component<joystick>();
    j.travel = 0.5f;  // 50 px of travel
    f.events.pointer_down({150, 150});
    // 25 px of the 50 px travel is a direction of 0.5.
    f.events.pointer_move({175, 150});
    f.frame();
    EXPECT_NEAR(j.direction().x, 0.5f, 1e-4f);
    EXPECT_NEAR(j.direction().y, 0.0f, 1e-4f);
    // The pointer is 250 px from the centre and far outside the box: the press keeps hold of the
    // knob, and the length stops at 1.
    f.events.pointer_move({150, 400});
    f.frame();
    EXPECT_NEAR(j.direction().y, 1.0f, 1e-4f) << "held at the rim";
    // About 2.2 px off centre, under 5% of the travel, must read as exactly zero.
    f.events.pointer_move({152, 151});
    f.frame();
    EXPECT_EQ(j.direction(), glm::vec2(0.0f)) << "the dead zone";
    f.events.pointer_move({100, 100});
    f.events.pointer_up({100, 100});
    f.frame();
    EXPECT_EQ(j.direction(), glm::vec2(0.0f));
    // The direction is zero one frame after release, but the knob is given time to glide back
    // before its offset is checked.
    f.frame(30);
    EXPECT_EQ(j.knob_offset_px(), glm::vec2(0.0f));
}

TEST(ui_color_picker, hsv_conversion_round_trips) {
    // Greys and black have no hue of their own, so only the colour that comes back is compared,
    // not the hue.
    const glm::vec3 cases[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0.2f, 0.4f, 0.6f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0.9f, 0.1f, 0.5f}};
    for (const glm::vec3& c : cases) {
        const glm::vec3 back = hsv_to_rgb(rgb_to_hsv(c));
        EXPECT_NEAR(back.r, c.r, 1e-5f);
        EXPECT_NEAR(back.g, c.g, 1e-5f);
        EXPECT_NEAR(back.b, c.b, 1e-5f);
    }
    EXPECT_NEAR(rgb_to_hsv({0, 1, 1}).x, 180.0f, 1e-4f);
    // Hue is in degrees from 0 up: magenta lies 60 degrees before red and must come out as 300,
    // not -60.
    EXPECT_NEAR(rgb_to_hsv({1, 0, 1}).x, 300.0f, 1e-4f);
}

TEST(ui_color_picker, user_changes_reach_the_one_slot_and_closing_hides_before_telling) {
    ui_fixture f;
    node* n = f.box(f.ui, "picker", {300, 300}, {400, 460});
    auto& p = n->add_component<color_picker>();
    std::vector<glm::vec4> changes;
    // Starts true so that the last check fails if the callback does not run.
    bool shown_at_close = true;
    int closes = 0;
    p.on_changed = [&](const glm::vec4& c) { changes.push_back(c); };
    p.on_closed = [&] {
        ++closes;
        shown_at_close = n->active_self();
    };
    p.set_color_silently({1, 0, 0, 1});
    EXPECT_TRUE(changes.empty());

    // The top right of the square is full saturation and value: red stays red; the bottom is black.
    const auto parts = p.layout_parts();
    f.tap(parts.sv_square.max());
    // The bottom edge is value 0, which is black at any saturation.
    f.tap({parts.sv_square.center().x, parts.sv_square.y});
    ASSERT_EQ(changes.size(), 1u) << "the first tap changed nothing";
    EXPECT_NEAR(changes[0].r, 0.0f, 1e-5f);
    // Black as RGB holds no hue, so red can only return if the picker keeps its hue apart from the
    // colour.
    f.tap(parts.sv_square.max());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[1].r, 1.0f, 1e-5f) << "the hue survived a trip through black";
    EXPECT_NEAR(changes[1].g, 0.0f, 1e-5f);

    // Halfway down the hue bar is cyan; the alpha bar's left end is transparent.
    f.tap(parts.hue_bar.center());
    // A whole degree is allowed, since the hue comes from a position on the bar.
    EXPECT_NEAR(p.hsv().x, 180.0f, 1.0f);
    f.tap({parts.alpha_bar.x, parts.alpha_bar.center().y});
    EXPECT_NEAR(p.color().a, 0.0f, 1e-5f);

    p.close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(shown_at_close);
}

}  // namespace
}  // namespace lumetta
