// The UI renderer draws the widget tree over what the framebuffer already holds: a panel with a
// Chinese label into a small target, and a demo panel with every widget kind (written as a PNG
// for a look when LUMETTA_UI_DEMO_PNG names a file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/render/gl_api.h"

#include "headless_gl_test.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/files.h"
#include "platform/png_writer.h"
#include "platform/render/gl_context.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_root.h"
#include "platform/ui_render/ui_renderer.h"

namespace lumetta {
namespace {

const std::filesystem::path font_file = std::filesystem::path(LUMETTA_SOURCE_DIR) / "assets/fonts/studio_font.ttf";

class ui_render : public testing::headless_gl_test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(headless_gl_test::SetUp());
        ui_gl = ui_renderer::create(log, font_file);
        ASSERT_TRUE(ui_gl) << (log.recent().empty() ? "" : log.recent().back());
        scene.set_services(&services);
        ui = scene.create_node("ui");
        ui->add_component<ui_root>();
    }
    void TearDown() override {
        if (!context) return;
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &color);
        EXPECT_TRUE(gl_check(log, "ui_render_test"));
        ui_gl.reset();
    }

    // A target of the given size cleared to a mid grey "3D image".
    void make_target(glm::ivec2 size) {
        this->size = size;
        services.screen.set_native_size(size);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::vector<std::uint8_t> read() {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(size.x) * size.y * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    glm::ivec3 at(const std::vector<std::uint8_t>& px, int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * size.x + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    node* child(node* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 sz) {
        node* n = parent->create_child(name);
        n->add_component<rect>().place(anchor, pos, sz);
        return n;
    }

    engine services{log};
    world scene{log};
    std::unique_ptr<ui_renderer> ui_gl;
    node* ui = nullptr;
    glm::ivec2 size{0};
    GLuint fbo = 0, color = 0;
};

// Dear ImGui counts each allocation it makes in whichever context is current, also outside a
// frame: a renderer that left its context current after destroying it had the next studio in the
// process write those counts into freed memory (heap damage on a later teardown). Each renderer
// puts back what was current, whether nothing (headless) or the window's own context, and several
// made and dropped in turn in one process draw as the first did.
TEST_F(ui_render, leaves_dear_imgui_current_context_as_it_found_it_through_draws_and_teardown) {
    make_target({64, 48});
    node* panel = child(ui, "panel", {0.5f, 0.5f}, {0, 0}, {400, 300});
    panel->add_component<label>().text = "\xE7\x81\xAF abc";  // 灯: a rebuilt atlas with its own ranges
    scene.step(1.0f / 60.0f);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr) << "made, its context is not left current";
    ui_gl->draw(scene, size, fbo);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr) << "after a draw";
    ui_gl.reset();
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr) << "destroyed, its context is not left current";

    ImGuiContext* const window_context = ImGui::CreateContext();
    for (ImGuiContext* before : {static_cast<ImGuiContext*>(nullptr), window_context}) {
        ImGui::SetCurrentContext(before);
        for (int studio = 0; studio < 2; ++studio) {
            auto again = ui_renderer::create(log, font_file);
            ASSERT_TRUE(again);
            EXPECT_EQ(ImGui::GetCurrentContext(), before);
            glClear(GL_COLOR_BUFFER_BIT);
            again->draw(scene, size, fbo);
            EXPECT_EQ(ImGui::GetCurrentContext(), before);
            again.reset();
            EXPECT_EQ(ImGui::GetCurrentContext(), before);
        }
    }
    ImGui::DestroyContext(window_context);
}

TEST_F(ui_render, draws_a_panel_with_a_chinese_label_over_the_image_and_nothing_elsewhere) {
    make_target({160, 120});
    // At 120 px high a unit is a fifth of a pixel: the panel spans the left half, 200 units high.
    node* panel = child(ui, "panel", {0, 0.5f}, {200, 0}, {400, 400});
    auto& bg = panel->add_component<image>();
    bg.color = {0.05f, 0.05f, 0.1f, 0.8f};
    bg.corner_radius = 24;
    node* text = child(panel, "title", {0.5f, 0.5f}, {0, 0}, {380, 160});
    auto& l = text->add_component<label>();
    l.text = "\xE7\x81\xAF\xE5\x85\x89";  // 灯光
    l.font_px = 120;
    scene.step(1.0f / 60.0f);

    const glm::ivec3 grey = at(read(), 0, 0);
    ui_gl->draw(scene, size, fbo);
    const auto px = read();
    // The panel spans pixels x 0..80, y 20..100; the label x 2..78, y 44..76.
    // Inside the panel, away from the text: dark, the grey shows through a little.
    const glm::ivec3 inside = at(px, 6, 30);
    EXPECT_LT(inside.r, 60);
    EXPECT_GT(inside.r, 5);
    // Outside: untouched.
    EXPECT_EQ(at(px, 140, 60), grey);
    EXPECT_EQ(at(px, 20, 110), grey);
    // The glyphs: bright pixels within the label's box, and only there.
    int bright = 0, bright_elsewhere = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (at(px, x, y).r > 200) ++(x >= 2 && x < 78 && y >= 44 && y < 76 ? bright : bright_elsewhere);
    EXPECT_GT(bright, 40) << "the hanzi were drawn";
    EXPECT_EQ(bright_elsewhere, 0);

    // Hiding the panel draws nothing at all.
    panel->set_active(false);
    glClear(GL_COLOR_BUFFER_BIT);
    ui_gl->draw(scene, size, fbo);
    EXPECT_EQ(at(read(), 6, 30), grey);
}

TEST_F(ui_render, later_panels_are_drawn_over_earlier_ones_and_lists_are_clipped_to_their_view) {
    make_target({120, 120});
    // Two overlapping opaque squares: the one shown last wins where they overlap.
    node* red = child(ui, "red", {0, 0}, {150, 300}, {300, 300});
    red->add_component<image>().color = {1, 0, 0, 1};
    node* blue = child(ui, "blue", {0, 0}, {300, 300}, {300, 300});
    blue->add_component<image>().color = {0, 0, 1, 1};
    red->set_active(false);
    red->set_active(true);
    // A view with a long green list in it: nothing of the list leaks below the view.
    node* view = child(ui, "view", {0, 0}, {450, 450}, {200, 200});
    view->add_component<scroll_view>();
    node* content = view->create_child("content");
    content->add_component<rect>();
    auto& l = content->add_component<layout>();
    l.fit_content = true;
    for (int i = 0; i < 8; ++i) child(content, "row", {0, 0}, {0, 0}, {200, 80})->add_component<image>().color = {0, 1, 0, 1};
    scene.step(1.0f / 60.0f);
    ui_gl->draw(scene, size, fbo);
    const auto px = read();
    EXPECT_EQ(at(px, 45, 60), glm::ivec3(255, 0, 0)) << "red was shown last";
    EXPECT_EQ(at(px, 20, 60), glm::ivec3(255, 0, 0));
    EXPECT_EQ(at(px, 80, 60), glm::ivec3(0, 0, 255));
    EXPECT_EQ(at(px, 90, 105), glm::ivec3(0, 255, 0));
    EXPECT_EQ(at(px, 85, 68), glm::ivec3(0, 0, 255)) << "the list is clipped at the bottom of its view";
}

// Every widget kind on one panel, as the studio's panels use them.
void build_demo(node* ui) {
    auto add = [](node* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
        node* n = parent->create_child(name);
        auto& r = n->add_component<rect>();
        r.pivot = anchor;
        r.place(anchor, pos, size);
        return n;
    };
    auto text = [&](node* parent, const std::string& s, float px, text_align align = text_align::center) -> label& {
        node* n = parent->create_child("text");
        n->add_component<rect>().stretch();
        auto& l = n->add_component<label>();
        l.text = s;
        l.font_px = px;
        l.align = align;
        return l;
    };
    auto panel_bg = [](node* n) {
        auto& i = n->add_component<image>();
        i.color = {0.08f, 0.09f, 0.12f, 0.82f};
        i.corner_radius = 22;
    };

    // The main view's corner controls.
    node* joy = add(ui, "joystick", {0, 0}, {30, 100}, {170, 170});
    joy->add_component<joystick>();
    node* height = add(ui, "height", {1, 0.5f}, {-30, 0}, {56, 300});
    height->add_component<slider>().direction = slider_direction::bottom_to_top;
    height->get<slider>()->set_value_silently(0.6f);
    node* tool = add(ui, "tool", {0.5f, 0}, {0, 16}, {600, 76});
    panel_bg(tool);
    auto& row = tool->add_component<layout>();
    row.kind = layout_kind::horizontal;
    row.spacing = 6;
    row.padding = {8, 8, 6, 6};
    const char* icons[][2] = {{"@camera", "Camera"}, {"@model", "Model"}, {"@light", "Light"},
                              {"@backdrop", "Backdrop"}, {"@photo", "Photo"}, {"@save", "Save"}};
    for (auto& ic : icons) {
        node* b = add(tool, ic[1], {0, 0}, {0, 0}, {92, 64});
        b->add_component<button>();
        auto& img = b->add_component<image>();
        img.color = {1, 1, 1, 0.0f};
        img.corner_radius = 14;
        node* glyph = add(b, "icon", {0.5f, 1}, {0, -6}, {34, 34});
        auto& gi = glyph->add_component<image>();
        gi.color = {0, 0, 0, 0};
        gi.icon = ic[0];
        gi.icon_px = 30;
        gi.raycast_target = false;
        node* cap = add(b, "caption", {0.5f, 0}, {0, 4}, {92, 22});
        cap->add_component<label>().text = ic[1];
        cap->get<label>()->font_px = 15;
        cap->get<label>()->color = {1, 1, 1, 0.8f};
    }
    // Every other vector icon, in a strip for a look.
    node* strip = add(ui, "icons", {1, 1}, {-20, -470}, {560, 40});
    auto& sl = strip->add_component<layout>();
    sl.kind = layout_kind::horizontal;
    sl.spacing = 4;
    sl.padding = glm::vec4(0.0f);
    for (const char* name : {"@load", "@debug", "@close", "@plus", "@minus", "@check", "@trash", "@back", "@next",
                             "@up", "@down", "@reset", "@face", "@pose", "@list", "@move", "@adjust", "@eye"}) {
        auto& i = add(strip, name, {0, 0}, {0, 0}, {28, 28})->add_component<image>();
        i.color = {0, 0, 0, 0};
        i.icon = name;
        i.icon_px = 24;
    }

    // An editing panel: title, close, a scrolling list of rows with every control.
    node* panel = add(ui, "light", {0, 1}, {20, -20}, {400, 470});
    panel_bg(panel);
    node* title = add(panel, "title", {0, 1}, {20, -12}, {300, 44});
    text(title, "\xE7\x81\xAF\xE5\x85\x89 Light", 26, text_align::left);
    node* close = add(panel, "close", {1, 1}, {-10, -10}, {48, 48});
    close->add_component<button>();
    auto& ci = close->add_component<image>();
    ci.color = {1, 1, 1, 0.1f};
    ci.corner_radius = 24;
    ci.icon = "\xE2\x9C\x95";
    ci.icon_px = 22;
    node* view = add(panel, "Content", {0.5f, 0}, {0, 10}, {380, 396});
    view->add_component<scroll_view>();
    node* list = view->create_child("List");
    list->add_component<rect>();
    auto& l = list->add_component<layout>();
    l.fit_content = true;
    l.spacing = 6;
    auto labelled_row = [&](const std::string& name, const std::string& caption) {
        node* r = add(list, name, {0, 0}, {0, 0}, {360, 56});
        node* cap = add(r, "caption", {0, 0.5f}, {8, 0}, {130, 40});
        text(cap, caption, 19, text_align::left);
        return r;
    };
    {
        node* r = labelled_row("intensity", "\xE5\xBC\xBA\xE5\xBA\xA6 Intensity");
        node* s = add(r, "value", {1, 0.5f}, {-60, 0}, {170, 44});
        s->add_component<slider>().set_value_silently(0.4f);
        node* v = add(r, "num", {1, 0.5f}, {-4, 0}, {52, 40});
        text(v, "0.40", 18, text_align::right);
    }
    {
        node* r = labelled_row("shadow", "\xE9\x98\xB4\xE5\xBD\xB1 Shadows");
        node* t = add(r, "Toggle", {1, 0.5f}, {-8, 0}, {84, 44});
        t->add_component<toggle>().set_on_silently(true);
    }
    {
        node* r = labelled_row("spot", "Spot");
        node* t = add(r, "Toggle", {1, 0.5f}, {-8, 0}, {84, 44});
        t->add_component<toggle>();
    }
    {
        node* r = labelled_row("color", "\xE9\xA2\x9C\xE8\x89\xB2 Colour");
        node* sw = add(r, "color", {1, 0.5f}, {-8, 0}, {84, 44});
        auto& img = sw->add_component<image>();
        img.color = {1.0f, 0.78f, 0.45f, 1};
        img.corner_radius = 10;
        img.outline_color = {1, 1, 1, 0.5f};
        img.outline_width = 1.5f;
        sw->add_component<button>();
    }
    {
        node* r = labelled_row("name", "Name");
        node* e = add(r, "entry", {1, 0.5f}, {-8, 0}, {210, 48});
        auto& te = e->add_component<text_entry>();
        te.set_text("\xE6\x88\x91\xE7\x9A\x84\xE5\x9C\xBA\xE6\x99\xAF 1");
    }
    for (const char* name : {"\xE5\x88\xA0\xE9\x99\xA4 Delete", "Add spot light", "Add point light"}) {
        node* b = add(list, name, {0, 0}, {0, 0}, {360, 52});
        b->add_component<button>();
        auto& img = b->add_component<image>();
        img.color = {0.25f, 0.55f, 1.0f, 0.9f};
        img.corner_radius = 14;
        text(b, name, 20);
    }

    // The colour picker, open beside the panel.
    node* picker = add(ui, "picker", {0.5f, 1}, {170, -20}, {340, 420});
    auto& cp = picker->add_component<color_picker>();
    cp.set_color_silently({1.0f, 0.78f, 0.45f, 0.9f});
    node* pclose = add(picker, "close", {1, 1}, {-10, -10}, {48, 48});
    pclose->add_component<button>();
    auto& pci = pclose->add_component<image>();
    pci.color = {1, 1, 1, 0.1f};
    pci.corner_radius = 24;
    pci.icon = "@close";
    pci.icon_px = 20;
    node* ptitle = add(picker, "title", {0, 1}, {20, -14}, {200, 40});
    text(ptitle, "\xE9\xA2\x9C\xE8\x89\xB2", 24, text_align::left);
}

TEST_F(ui_render, demo_panel_with_every_widget_kind) {
    make_target({1067, 600});
    glClearColor(0.32f, 0.30f, 0.28f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    build_demo(ui);
    ui_event_system events(scene, services);
    scene.set_input_phase([&] { events.deliver(); });
    scene.step(1.0f / 60.0f);
    // Focus the name field by a tap.
    const rect_area entry = ui_area_screen(*scene.root().find("ui/light/Content/List/name/entry"));
    events.pointer_down(entry.center());
    events.pointer_up(entry.center());
    scene.step(1.0f / 60.0f);
    // Held as a finger holds it (a second press through the events would take the entry's focus).
    slider* s = scene.root().find("ui/light/Content/List/intensity/value")->get<slider>();
    s->on_press({s->knob_screen_position(), s->knob_screen_position(), 1});
    scene.step(1.0f / 60.0f);
    ui_gl->draw(scene, size, fbo);
    const auto px = read();
    // The picker's hue bar runs from red at the top to blue two thirds down.
    const color_picker::parts parts = scene.root().find("ui/picker")->get<color_picker>()->layout_parts();
    const glm::ivec3 top = at(px, static_cast<int>(parts.hue_bar.center().x), static_cast<int>(parts.hue_bar.max().y - 2));
    const glm::ivec3 blue = at(px, static_cast<int>(parts.hue_bar.center().x),
                               static_cast<int>(parts.hue_bar.max().y - parts.hue_bar.h * 2.0f / 3.0f));
    EXPECT_GT(top.r, 230);
    EXPECT_LT(top.b, 40);
    EXPECT_GT(blue.b, 230);
    EXPECT_LT(blue.r, 40);
    EXPECT_TRUE(gl_check(log, "demo"));
    if (const char* file = std::getenv("LUMETTA_UI_DEMO_PNG")) {
        std::string error;
        ASSERT_TRUE(write_file_atomically(file, encode_png_rgba_as_rgb(px.data(), size.x, size.y, size.x * 4, true), error)) << error;
    }
}

}  // namespace
}  // namespace lumetta
