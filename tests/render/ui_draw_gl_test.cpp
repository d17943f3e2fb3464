// The interface's GL drawer: each command only inside its clip rectangle (in framebuffer pixels
// whatever the display scale), nothing for an empty rectangle or an empty command, a command with
// a vertex offset at its own vertices, and the GL state it found put back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "headless_gl_test.h"
#include "platform/render/gl_api.h"
#include "platform/ui_render/ui_draw_gl.h"

namespace lumetta {
namespace {

// Edge of the square render target in framebuffer pixels, whatever the display scale. Both tests'
// rectangles are laid out for 32.
constexpr int side = 32;

// Draw data is built by hand: quad() appends geometry, command() appends a clipped range of it,
// and draw() wraps the list and hands it to the drawer. Pixels come back through read(), which has
// to run after a draw before at() shows its result.
class ui_draw_gl_test : public testing::headless_gl_test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(headless_gl_test::SetUp());
        drawer = ui_draw_gl::create(log);
        ASSERT_TRUE(drawer);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &white_texture);
        glBindTexture(GL_TEXTURE_2D, white_texture);
        // The default minifying filter expects mipmaps. With only level 0 uploaded, the texture
        // would be incomplete and sample as black instead of white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        // Stays bound after SetUp, so the tests' clears and draws land in this target.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glViewport(0, 0, side, side);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and without a context no GL call may be made.
        if (!context) return;
        drawer.reset();
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &color);
        glDeleteTextures(1, &white_texture);
    }

    // A quad of four vertices (display units) and its six indices counted from `first`.
    void quad(ImVec2 a, ImVec2 b, ImU32 col, ImDrawIdx first) {
        const ImVec2 corners[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
        // Every corner samples the middle of the white texel, so the drawn colour is the vertex
        // colour alone.
        for (const ImVec2& p : corners) list.VtxBuffer.push_back(ImDrawVert{p, ImVec2(0.5f, 0.5f), col});
        for (const int i : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(first + i));
    }
    // The clip is min x, min y, max x, max y in display units, not a width and height. `count` is
    // in indices: 6 for one quad.
    void command(ImVec4 clip, unsigned int vtx_offset, unsigned int idx_offset, unsigned int count) {
        ImDrawCmd cmd;
        cmd.ClipRect = clip;
        cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(white_texture));
        cmd.VtxOffset = vtx_offset;
        cmd.IdxOffset = idx_offset;
        cmd.ElemCount = count;
        list.CmdBuffer.push_back(cmd);
    }
    void draw(float display_scale) {
        ImDrawList* lists[] = {&list};
        ImDrawData data;
        data.Valid = true;
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        data.TotalVtxCount = list.VtxBuffer.Size;
        data.TotalIdxCount = list.IdxBuffer.Size;
        data.DisplayPos = ImVec2(0, 0);
        // Size times scale stays at 32 pixels: at scale 2 the display is 16 units wide.
        data.DisplaySize = ImVec2(side / display_scale, side / display_scale);
        data.FramebufferScale = ImVec2(display_scale, display_scale);
        drawer->draw(data);
    }
    // Top-down rows, as the interface counts them.
    glm::ivec3 at(int x, int y) const {
        // glReadPixels returns the bottom row first, so y = 0 is found in row 31, at byte 31 * 32
        // * 4 = 3968.
        const std::size_t i = (static_cast<std::size_t>(side - 1 - y) * side + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    void read() {
        pixels.assign(static_cast<std::size_t>(side) * side * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    std::unique_ptr<ui_draw_gl> drawer;
    // Declared before `list`, which keeps a pointer to it from construction on.
    ImDrawListSharedData shared;
    ImDrawList list{&shared};
    GLuint white_texture = 0, color = 0, fbo = 0;
    std::vector<std::uint8_t> pixels;
};

TEST_F(ui_draw_gl_test, draws_each_command_only_inside_its_clip_rect_at_any_display_scale) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        // A clear obeys the scissor test, so the second round starts all grey only if the first
        // draw left scissoring off.
        glClear(GL_COLOR_BUFFER_BIT);
        list.VtxBuffer.clear();
        list.IdxBuffer.clear();
        list.CmdBuffer.clear();
        // At scale 2 this is 0.5: a clip edge at pixel 4 is passed as 2 units and must come out at
        // pixel 4 again.
        const float s = 1.0f / scale;  // framebuffer pixels to display units
        const ImVec2 all(side * s, side * s);
        quad({0, 0}, all, IM_COL32(255, 0, 0, 255), 0);                  // red, the whole target
        quad({16 * s, 16 * s}, {24 * s, 24 * s}, IM_COL32(0, 255, 0, 255), 0);  // green, its own vertices
        command({4 * s, 4 * s, 12 * s, 10 * s}, 0, 0, 6);  // red cut to x 4..11, y 4..9
        command({20 * s, 20 * s, 10 * s, 10 * s}, 0, 0, 6);  // an empty rectangle: nothing
        command({0, 0, all.x, all.y}, 0, 0, 0);            // no elements: nothing
        // Were the vertex offset ignored, indices 0 to 3 would pick the red quad's corners and
        // paint the whole target red.
        command({0, 0, all.x, all.y}, 4, 6, 6);            // green, indices counted from vertex 4
        draw(scale);
        read();
        const glm::ivec3 red(255, 0, 0), green(0, 255, 0), grey(128, 128, 128);
        int red_count = 0, green_count = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const glm::ivec3 c = at(x, y);
                const bool in_red = x >= 4 && x < 12 && y >= 4 && y < 10;
                const bool in_green = x >= 16 && x < 24 && y >= 16 && y < 24;
                red_count += c == red;
                green_count += c == green;
                if (!in_red && !in_green) {
                    ASSERT_EQ(c, grey) << x << "," << y;
                }
            }
        // Outside the two rectangles each pixel was checked above. Inside, a gap shows as a count
        // below 48 or 64.
        EXPECT_EQ(red_count, 8 * 6);
        EXPECT_EQ(green_count, 8 * 8);
    }
}

TEST_F(ui_draw_gl_test, puts_back_the_gl_state_it_found) {
    quad({0, 0}, {side, side}, IM_COL32(255, 0, 0, 128), 0);
    command({0, 0, side, side}, 0, 0, 6);
    GLuint vao = 0, buffer = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &buffer);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Each unit gets a different texture and unit 1 is left active, so a binding restored to the
    // wrong unit is noticed.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, color);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, white_texture);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    // The quad's corners run clockwise on screen, a back face by GL's defaults. It reaches the
    // target only if culling is off during the draw.
    glEnable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // This viewport and the scissor box below both miss pixel (16, 16), so the colour check at the
    // end also needs the drawer to set its own.
    glViewport(1, 2, 3, 4);
    glScissor(5, 6, 7, 8);
    glUseProgram(0);

    draw(1.0f);

    const auto get = [](GLenum what) {
        GLint v = 0;
        glGetIntegerv(what, &v);
        return v;
    };
    // Asked first, because the texture binding query answers for the active unit and the next step
    // switches it.
    EXPECT_EQ(get(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(get(GL_TEXTURE_BINDING_2D), static_cast<GLint>(color));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(get(GL_TEXTURE_BINDING_2D), static_cast<GLint>(white_texture));
    EXPECT_EQ(get(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vao));
    EXPECT_EQ(get(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));
    EXPECT_EQ(get(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(get(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(get(GL_BLEND_DST_ALPHA), GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLint viewport[4] = {}, scissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 4);
    EXPECT_EQ(scissor[0], 5);
    EXPECT_EQ(scissor[3], 8);
    // Drawn with straight alpha over the grey: half red.
    read();
    // Alpha 128/255 is about 0.502: red is 255 * 0.502 + 128 * 0.498, about 191.75, and green
    // keeps 128 * 0.498, about 63.75. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(at(16, 16).x, 191, 1);
    EXPECT_NEAR(at(16, 16).y, 64, 1);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &buffer);
}

}  // namespace
}  // namespace lumetta
