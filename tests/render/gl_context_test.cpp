/*
 * Checks the headless OpenGL context and the shader program wrapper by drawing into a tiny
 * offscreen framebuffer and reading pixels back. The fixture takes its context and log from its
 * base and leaves its own framebuffer bound, so test bodies clear, draw and read without binding a
 * target. Errors are looked for in two places: the result of gl_check and the text in the log. The
 * last test does without the fixture because it has to control the lifetimes of two contexts
 * itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "headless_gl_test.h"
#include "platform/engine_log.h"
#include "platform/render/gl_context.h"
#include "platform/render/gl_program.h"

namespace lumetta {
namespace {

class gl_context_test : public testing::headless_gl_test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(headless_gl_test::SetUp());
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 4);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, 8, 4);
    }
    void TearDown() override {
        // TearDown runs even after a fatal failure in SetUp, and without a context there is
        // nothing to call GL on.
        if (!context) return;
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &color);
    }
    // Reads from the bound framebuffer, with y counted from the bottom: x is 0 to 7, y is 0 to 3.
    std::array<std::uint8_t, 4> pixel(int x, int y) {
        std::array<std::uint8_t, 4> p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    GLuint fbo = 0, color = 0;
};

TEST_F(gl_context_test, is_a_core_context_that_clears_and_reads_back_a_framebuffer) {
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_FALSE(context->description().empty());

    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto p = pixel(3, 2);
    EXPECT_EQ(p[0], 255);
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    EXPECT_TRUE(gl_check(log, "clear and read"));
}

TEST_F(gl_context_test, program_draws_and_gl_check_reports_errors_with_the_place) {
    // One triangle reaching to 3 covers the whole clip square, and gl_VertexID picks its corners,
    // so no vertex buffer is needed.
    auto program = gl_program::create(log, "fill",
        "const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));\n"
        "void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }\n",
        "out vec4 frag; uniform vec4 u_color; void main() { frag = u_color * SCALE; }\n",
        "#define SCALE 0.5\n");
    ASSERT_TRUE(program);
    // A core profile refuses to draw without a bound vertex array, even an empty one.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    program->use();
    // Halved by SCALE this gives (0, 0.5, 0.5, 1); if the define were lost, green and blue would
    // read 255.
    glUniform4f(program->uniform("u_color"), 0.0f, 1.0f, 1.0f, 2.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    auto p = pixel(7, 3);
    EXPECT_EQ(p[0], 0);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_EQ(p[3], 255);
    glDeleteVertexArrays(1, &vao);
    // Also shows that no earlier error is pending, so the failure below comes from the bad
    // parameter.
    EXPECT_TRUE(gl_check(log, "draw"));

    glBindTexture(GL_TEXTURE_2D, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 12345);  // not an enum GL knows
    EXPECT_FALSE(gl_check(log, "bad parameter"));
    EXPECT_TRUE(log.contains("bad parameter"));
}

TEST_F(gl_context_test, compile_errors_name_the_shader_and_stage) {
    // The vertex stage is valid, so only the fragment stage can fail.
    auto broken = gl_program::create(log, "broken_skin", "void main() { gl_Position = vec4(0.0); }\n",
                                     "out vec4 frag; void main() { frag = undefined_thing; }\n");
    EXPECT_FALSE(broken);
    EXPECT_TRUE(log.contains("broken_skin"));
    EXPECT_TRUE(log.contains("fragment"));
}

TEST(gl_context_lifetime, two_contexts_come_and_go_independently) {
    engine_log log;
    log.set_echo_to_stderr(false);
    std::string error;
    auto a = gl_context::create_headless(log, error);
    ASSERT_TRUE(a) << error;
    auto b = gl_context::create_headless(log, error);
    ASSERT_TRUE(b) << error;
    b.reset();
    // The display must survive the other context's end.
    ASSERT_TRUE(a->make_current());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glDeleteTextures(1, &texture);
    EXPECT_TRUE(gl_check(log, "after the other context ended"));
}

}  // namespace
}  // namespace lumetta
