#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "headless_gl_test.h"
#include "platform/render/mipmap_maker.h"

namespace lumetta {
namespace {

// Each level against a bilinear tap of the level above at its texel centres, in linear light for
// sRGB pictures (what glGenerateMipmap's blit does): the look of every textured surface seen from
// afar depends on it. Checked step by step from our own level above, so errors do not add up.
class mipmap_maker_test : public testing::headless_gl_test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(headless_gl_test::SetUp());
        ASSERT_TRUE(maker.init(log));
    }
    void TearDown() override {
        if (context) maker.release();
    }

    // A level as stored, each channel 0..1 (sRGB ones still encoded).
    static std::vector<float> read_level(GLuint t, int level, glm::ivec2 s, bool srgb) {
        const std::size_t n = static_cast<std::size_t>(s.x * s.y * 4);
        std::vector<float> out(n);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (srgb) {
            std::vector<std::uint8_t> bytes(n);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(bytes[i]) / 255.0f;
        } else {
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, out.data());
        }
        return out;
    }
    static float decode(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
    static float encode(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

    // The level below `above` (of size `from`) as a bilinear tap at each texel centre of `to`.
    static std::vector<float> expected_level(const std::vector<float>& above, glm::ivec2 from, glm::ivec2 to, bool srgb) {
        std::vector<float> out(static_cast<std::size_t>(to.x * to.y * 4));
        auto at = [&](int x, int y, int ch) {
            x = std::clamp(x, 0, from.x - 1);
            y = std::clamp(y, 0, from.y - 1);
            const float v = above[static_cast<std::size_t>((y * from.x + x) * 4 + ch)];
            return srgb && ch < 3 ? decode(v) : v;
        };
        for (int y = 0; y < to.y; ++y)
            for (int x = 0; x < to.x; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) * static_cast<float>(from.x) / static_cast<float>(to.x) - 0.5f;
                const float v = (static_cast<float>(y) + 0.5f) * static_cast<float>(from.y) / static_cast<float>(to.y) - 0.5f;
                const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
                const float fx = u - static_cast<float>(x0), fy = v - static_cast<float>(y0);
                for (int ch = 0; ch < 4; ++ch) {
                    const float top = at(x0, y0, ch) * (1 - fx) + at(x0 + 1, y0, ch) * fx;
                    const float bottom = at(x0, y0 + 1, ch) * (1 - fx) + at(x0 + 1, y0 + 1, ch) * fx;
                    const float c = top * (1 - fy) + bottom * fy;
                    out[static_cast<std::size_t>((y * to.x + x) * 4 + ch)] = srgb && ch < 3 ? encode(c) : c;
                }
            }
        return out;
    }

    mipmap_maker maker;
};

TEST(mipmap_level_count, counts_down_to_one_texel_along_the_longer_side) {
    EXPECT_EQ(mipmap_level_count({1, 1}), 1);
    EXPECT_EQ(mipmap_level_count({2, 1}), 2);
    EXPECT_EQ(mipmap_level_count({1024, 768}), 11);
    EXPECT_EQ(mipmap_level_count({5, 300}), 9);
}

TEST_F(mipmap_maker_test, each_level_is_the_level_above_filtered_in_linear_light) {
    struct case_t {
        glm::ivec2 size;
        GLenum internal_format;
        float tolerance;  // sRGB: a step of 8-bit rounding; half floats: their precision up to 3
    };
    // Odd sizes on purpose: 10 x 7 halves into 5 x 3 and then 2 x 1, where a level's texel centre
    // falls between texels of the one above and the bilinear weights are not a plain average.
    const case_t cases[] = {{{12, 6}, GL_SRGB8_ALPHA8, 1.01f / 255.0f},
                            {{10, 7}, GL_SRGB8_ALPHA8, 1.01f / 255.0f},
                            {{10, 7}, GL_RGBA16F, 4e-3f}};
    std::mt19937 rng(7);
    for (const case_t& c : cases) {
        const bool srgb = c.internal_format == GL_SRGB8_ALPHA8;
        SCOPED_TRACE(std::to_string(c.size.x) + "x" + std::to_string(c.size.y) + (srgb ? " sRGB" : " half float"));
        const std::size_t n = static_cast<std::size_t>(c.size.x * c.size.y * 4);
        std::vector<std::uint8_t> bytes(n);
        std::vector<float> floats(n);
        for (std::size_t i = 0; i < n; ++i) {
            bytes[i] = static_cast<std::uint8_t>(rng() % 256);
            floats[i] = static_cast<float>(bytes[i]) / 255.0f * 3.0f;  // values above 1 too, as in HDR
        }
        const GLenum type = srgb ? GL_UNSIGNED_BYTE : GL_FLOAT;
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(c.internal_format), c.size.x, c.size.y, 0, GL_RGBA, type,
                     srgb ? static_cast<const void*>(bytes.data()) : static_cast<const void*>(floats.data()));
        maker.make(t, c.size, c.internal_format, GL_RGBA, type);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        glm::ivec2 from = c.size;
        std::vector<float> above = read_level(t, 0, from, srgb);
        for (int l = 1; l < mipmap_level_count(c.size); ++l) {
            const glm::ivec2 to{std::max(1, c.size.x >> l), std::max(1, c.size.y >> l)};
            const std::vector<float> got = read_level(t, l, to, srgb), want = expected_level(above, from, to, srgb);
            float worst = 0.0f;
            for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
            EXPECT_LE(worst, c.tolerance) << "level " << l << " (" << to.x << "x" << to.y << ")";
            above = got;
            from = to;
        }
        glDeleteTextures(1, &t);
    }
}

}  // namespace
}  // namespace lumetta
