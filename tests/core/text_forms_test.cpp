/*
 * Runs tables of values through the format functions and tables of strings through the parse
 * functions for integers, floats, booleans, colours and vectors. A parser answers with an
 * optional, so a refused string appears in the tables as nullopt and is compared like any other
 * result. The fixture switches the process-wide C++ and C locales before a test body and puts them
 * back afterwards. Since the suite is instantiated with two locale names, one table serves both
 * runs and must give identical text in each.
 */
#include "core/text_forms.h"

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace lumetta {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Bitwise, so that -0 and 0 differ; any NaN equals any NaN.
bool same_float(float a, float b) {
    // NaN compares unequal even to itself and has many bit patterns, so it has to be settled
    // before the bit comparison.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // With == a "-0" that was read as plain zero would pass; the bits 0x80000000 and 0 tell them
    // apart.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Used for failure messages only. It prints seven digits, so two floats that differ beyond that
// look the same in the message.
std::string show(std::optional<float> v) { return v ? format_float(*v) : "nullopt"; }

// Every table runs in the C locale and again under a German locale, whose decimal separator is ",":
// stored text must not change with the user's settings.
class text_forms_test : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string name = GetParam();
        // The C run changes nothing and relies on TearDown having restored the locale after any
        // earlier German run.
        if (name == "C") return;
        try {
            // Constructing a locale from a name the system lacks throws runtime_error, which
            // becomes a skip rather than a failure.
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "locale " << name << " is not installed (scripts/setup generates it)";
        }
        if (!std::setlocale(LC_ALL, name.c_str())) GTEST_SKIP() << "setlocale failed for " << name;
        // A locale that loaded but used a decimal point would let the German run pass without
        // testing anything.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale should use a decimal comma";
    }
    void TearDown() override {
        // Both settings belong to the whole process, so without this later tests would inherit the
        // German locale. TearDown also runs after a skip in SetUp.
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
};

// Test names may hold only letters, digits and underscores, which rules out "de_DE.UTF-8" as a
// suffix. The parameter is wrapped in std::string because == on two char pointers compares
// addresses.
INSTANTIATE_TEST_SUITE_P(locales, text_forms_test, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return std::string(info.param) == "C" ? "c" : "german"; });

// ---- integers ----

TEST_P(text_forms_test, integer_text) {
    struct {
        int value;
        const char* text;
    } writes[] = {{0, "0"}, {42, "42"}, {-7, "-7"}, {1234567, "1234567"},
                  {std::numeric_limits<int>::max(), "2147483647"}, {std::numeric_limits<int>::min(), "-2147483648"}};
    for (const auto& c : writes) EXPECT_EQ(format_int(c.value), c.text);

    // Surrounding whitespace, one sign and leading zeros are accepted, but the rest must be digits
    // to the end. Out of range means refused, not clamped: 2147483647 reads, 2147483648 gives
    // nullopt.
    struct {
        const char* text;
        std::optional<int> value;
    } reads[] = {
        {"42", 42}, {" -7 ", -7}, {"+5", 5}, {"\t12\r\n", 12}, {"007", 7}, {"-0", 0},
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int>::min()},
        {"", std::nullopt}, {"   ", std::nullopt}, {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt}, {"1.0", std::nullopt}, {"1e3", std::nullopt},
        {"12a", std::nullopt}, {"- 5", std::nullopt}, {"+-5", std::nullopt}, {"--5", std::nullopt},
        {"0x10", std::nullopt}, {"1 000", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
    };
    for (const auto& c : reads) EXPECT_EQ(parse_int(c.text), c.value) << "text \"" << c.text << "\"";
}

// ---- floats ----

TEST_P(text_forms_test, float_text_written) {
    // Seven significant digits with trailing zeros dropped. The exponent form starts at 1E+07 and
    // below 0.0001: 9999999 stays plain, 10000000 becomes "1E+07", and 12345678 is first rounded
    // to 1.234568 and then written with its exponent.
    struct {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.5"}, {2.0f, "2"}, {-12.25f, "-12.25"}, {3.14159265f, "3.141593"},
        {12345678.0f, "1.234568E+07"}, {0.00001f, "1E-05"}, {0.0f, "0"}, {-0.0f, "-0"},
        {0.1234567891f, "0.1234568"}, {0.1f, "0.1"}, {100.0f, "100"}, {1234567.0f, "1234567"},
        {9999999.0f, "9999999"}, {10000000.0f, "1E+07"}, {123456.7f, "123456.7"}, {0.0001f, "0.0001"},
        {1.5e-7f, "1.5E-07"}, {-2.5e12f, "-2.5E+12"}, {3.4028235e38f, "3.402823E+38"},
        {1e-45f, "1.401298E-45"}, {1e-40f, "9.999946E-41"},
        // Rounding to seven digits carries into the exponent, which then decides the form.
        {9.9999997e-5f, "0.0001"}, {9.9999997e-6f, "1E-05"}, {0.01f, "0.01"}, {99999.99f, "99999.99"},
        {nan, "NaN"}, {inf, "Infinity"}, {-inf, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_float(c.value), c.text);
}

TEST_P(text_forms_test, float_text_read) {
    // A digit is needed on at least one side of the point, and an exponent needs digits of its
    // own, so "5." reads while "." and "1e+" do not. "1,5" must be refused under the German locale
    // too.
    struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"0.5", 0.5f}, {" -12.25 ", -12.25f}, {"+3", 3.0f}, {".5", 0.5f}, {"5.", 5.0f}, {"-.5", -0.5f},
        {"1E-05", 0.00001f}, {"1.234568E+07", 12345680.0f}, {"1e5", 100000.0f}, {"2.5e+3", 2500.0f},
        {"7E0", 7.0f}, {"1.5e-7", 1.5e-7f}, {"\t0\n", 0.0f}, {"-0", -0.0f}, {"3.141593", 3.141593f},
        {"0.1234568", 0.1234568f}, {"000123.4500", 123.45f},
        {"NaN", nan}, {"nan", nan}, {"Infinity", inf}, {"-Infinity", -inf}, {"+infinity", inf},
        // Beyond the float range, the way IEEE rounding goes.
        {"1e39", inf}, {"-1e39", -inf}, {"1e-50", 0.0f}, {"-1e-50", -0.0f}, {"1e99999999999999", inf},
        {"", std::nullopt}, {" ", std::nullopt}, {".", std::nullopt}, {"-", std::nullopt}, {"+", std::nullopt},
        {"1,5", std::nullopt}, {"0x1p3", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt},
        {"1e+", std::nullopt}, {"e5", std::nullopt}, {".e5", std::nullopt}, {"1.2.3", std::nullopt},
        {"inf", std::nullopt}, {"1 2", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt},
        {"1f", std::nullopt}, {"1.5E-05x", std::nullopt}, {"- 1", std::nullopt}, {"1e5.5", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<float> got = parse_float(c.text);
        // Presence is compared first, so neither optional is dereferenced while empty. Comparing
        // the optionals directly would fail on NaN and overlook the sign of zero.
        bool ok = got.has_value() == c.value.has_value() && (!got || same_float(*got, *c.value));
        EXPECT_TRUE(ok) << "text \"" << c.text << "\" gave " << show(got) << ", expected " << show(c.value);
    }
}

// Seven digits do not round-trip every float, but what is written must read back to a value that
// writes the same text again, and lie within the seven-digit rounding of the original.
TEST_P(text_forms_test, float_text_is_stable_across_a_round_trip) {
    // The counter is 64 bits wide because a 32-bit one would wrap to 0 and never exceed the limit.
    // The odd stride varies the low bits as well, and its roughly 65,500 samples cover both signs.
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 65521) {
        float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        std::string text = format_float(v);
        std::optional<float> back = parse_float(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(format_float(*back), text);
        // Half a unit of the seventh digit, plus the float rounding of what is read back.
        if (std::isfinite(v) && v != 0) {
            // The relative error is largest when the digits start at 1.000000: half a unit there
            // is 5e-7, and float rounding adds about 0.6e-7, giving 5.6e-7.
            ASSERT_LE(std::fabs(*back - v), std::fabs(v) * 5.6e-7f) << text;
        }
    }
}

// ---- booleans ----

TEST_P(text_forms_test, boolean_text) {
    EXPECT_EQ(format_bool(true), "True");
    EXPECT_EQ(format_bool(false), "False");
    // Reading ignores case and surrounding whitespace but needs the whole word, so "tru" and
    // "true1" are both refused, as are the digits 1 and 0.
    struct {
        const char* text;
        std::optional<bool> value;
    } cases[] = {
        {"True", true}, {"False", false}, {"true", true}, {"FALSE", false}, {" TrUe\t", true}, {"\nfalse ", false},
        {"", std::nullopt}, {"yes", std::nullopt}, {"1", std::nullopt}, {"0", std::nullopt},
        {"tru", std::nullopt}, {"true1", std::nullopt}, {"t rue", std::nullopt}, {"Truee", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_bool(c.text), c.value) << "text \"" << c.text << "\"";
}

// ---- colours ----

TEST_P(text_forms_test, colour_text) {
    EXPECT_EQ(format_color({1, 0.5f, 0.25f, 1}), "1,0.5,0.25,1");
    EXPECT_EQ(format_color({0.1234567891f, 0, 0, 1}), "0.1234568,0,0,1");
    // Components outside 0 to 1 are written as they are, without clamping, in the same form as
    // format_float.
    EXPECT_EQ(format_color({1e-5f, -2, 1e8f, 0}), "1E-05,-2,1E+08,0");

    // The first four comma-separated fields decide the result and whatever follows is ignored,
    // even "junk". A bad or empty field among those four refuses the whole text.
    struct {
        const char* text;
        std::optional<glm::vec4> value;
    } cases[] = {
        {"1,0.5,0.25,1", glm::vec4(1, 0.5f, 0.25f, 1)},
        {" 1 , 0.5 ,0.25, 1 ", glm::vec4(1, 0.5f, 0.25f, 1)},
        {"1,0.5,0.25,1,junk", glm::vec4(1, 0.5f, 0.25f, 1)},
        {"1,0.5,0.25,1,", glm::vec4(1, 0.5f, 0.25f, 1)},
        {"1E-05,-2,1E+08,0", glm::vec4(1e-5f, -2, 1e8f, 0)},
        {"1,0.5,0.25", std::nullopt}, {"1,0.5,x,1", std::nullopt}, {"1,0.5,,1", std::nullopt},
        {"", std::nullopt}, {"1;0.5;0.25;1", std::nullopt}, {"(1,0.5,0.25,1)", std::nullopt},
        {"1,0,5,0.25", glm::vec4(1, 0, 5, 0.25f)},  // a decimal comma is just another separator
    };
    for (const auto& c : cases) EXPECT_EQ(parse_color(c.text), c.value) << "text \"" << c.text << "\"";
}

// ---- two-decimal text: vectors and slider labels ----

TEST_P(text_forms_test, fixed_two_decimals) {
    // The value is rounded to seven digits first, then to two decimals with halves going away from
    // zero. 1.005f is really about 1.00499999; seven digits make it 1.005, which gives "1.01". The
    // exact tie 0.125 gives "0.13", where rounding to even would give "0.12".
    struct {
        float value;
        const char* text;
    } cases[] = {
        {12.345f, "12.35"}, {0.0f, "0.00"}, {-1.5f, "-1.50"}, {0.5f, "0.50"}, {2.0f, "2.00"},
        // Rounding in decimal after seven digits: the binary values are just below the half.
        {1.005f, "1.01"}, {2.675f, "2.68"}, {0.005f, "0.01"}, {-0.005f, "-0.01"},
        {0.125f, "0.13"}, {-0.125f, "-0.13"}, {0.124f, "0.12"}, {0.004f, "0.00"},
        {0.995f, "1.00"}, {9.995f, "10.00"}, {99.995f, "100.00"}, {99999.99f, "99999.99"},
        {123456.7f, "123456.70"}, {12345678.0f, "12345680.00"}, {1e20f, "100000000000000000000.00"},
        {1e-5f, "0.00"}, {0.0001f, "0.00"},
        // The sign of a value that rounds to zero stays, as for negative zero itself.
        {-0.004f, "-0.00"}, {-0.0f, "-0.00"},
        {nan, "NaN"}, {inf, "Infinity"}, {-inf, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_fixed2(c.value), c.text) << "value " << c.value;
}

TEST_P(text_forms_test, vector_text) {
    EXPECT_EQ(format_vec3({0.004f, 1.005f, -2.0f}), "(0.00, 1.01, -2.00)");
    EXPECT_EQ(format_vec3({0.123f, 0, 0}), "(0.12, 0.00, 0.00)");
    EXPECT_EQ(format_vec3({-180.0f, 359.999f, 45.555f}), "(-180.00, 360.00, 45.56)");

    // Round brackets are ignored wherever these rows place them, as in "((1)), 2, 3", while square
    // ones are refused. As with colours, fields beyond those needed are not examined. The vector
    // comparison treats -0 and 0 as equal, so the "-0.00" row can expect 0.
    struct {
        const char* text;
        std::optional<glm::vec3> value;
    } cases[] = {
        {"(1.00, 2.50, -3.00)", glm::vec3(1, 2.5f, -3)},
        {"1,2.5,-3", glm::vec3(1, 2.5f, -3)},
        {"(1, 2, 3, 4)", glm::vec3(1, 2, 3)},
        {"(1, 2, 3, junk)", glm::vec3(1, 2, 3)},
        {"((1)), 2, 3", glm::vec3(1, 2, 3)},
        {"(1.5E-05, 0, -0.00)", glm::vec3(1.5e-5f, 0, 0)},
        {"(1, 2)", std::nullopt}, {"(1, x, 3)", std::nullopt}, {"", std::nullopt}, {"()", std::nullopt},
        {"(1;2;3)", std::nullopt}, {"(1 2 3)", std::nullopt}, {"[1, 2, 3]", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_vec3(c.text), c.value) << "text \"" << c.text << "\"";
}

// What is written reads back as the same value rounded to two decimals.
TEST_P(text_forms_test, vector_text_round_trip) {
    glm::vec3 v(0.123f, -45.678f, 1000.005f);
    std::optional<glm::vec3> back = parse_vec3(format_vec3(v));
    ASSERT_TRUE(back.has_value());
    // Exact equality works because "0.12" and the literal 0.12f round to the same float. 1000.005f
    // keeps its final 5 within seven digits and so rounds up to 1000.01.
    EXPECT_EQ(*back, glm::vec3(0.12f, -45.68f, 1000.01f));
    EXPECT_EQ(format_vec3(*back), format_vec3(v));
}

}  // namespace
}  // namespace lumetta
