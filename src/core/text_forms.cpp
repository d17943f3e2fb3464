/*
 * Turns numbers, flags, colours and vectors into text and back, relying on std::to_chars and
 * std::from_chars, which ignore the locale. Both float writers start from round_to_seven_digits
 * and differ in layout: format_float drops trailing zeros, while format_fixed2 rounds those digits
 * again to two decimals. The colour and vector readers split at commas and pass each field to
 * parse_float, so one bad field fails the whole value. Readers report failure as an empty
 * optional, and no function keeps state between calls.
 */
#include "core/text_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace lumetta {

namespace {

// ---- small text helpers ----

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Folds only A to Z, which is enough for the fixed words compared here. The size check comes first
// because the loop indexes b by the length of a.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Keeps empty fields: "" gives one empty field and "1," gives two. The fields are views into the
// caller's characters, so that storage must outlive the result.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t at = text.find(separator);
        fields.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return fields;
        text.remove_prefix(at + 1);
    }
}

// ---- seven significant digits ----

// A positive finite value rounded (correctly, from its exact binary value) to seven significant
// digits: value ~= 0.d1d2..d7 x 10^(exponent + 1), digits always seven characters.
struct seven_digits {
    std::string digits;
    int exponent = 0;
};

// Precision 6 in scientific form means one digit before the point and six after. 1200 becomes
// "1.200000e+03", giving digits "1200000" and exponent 3. A carry out of the top digit is already
// in the exponent, since to_chars rounds before writing it.
seven_digits round_to_seven_digits(float magnitude) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 6);
    // Always "d.dddddde[+-]XX" for a positive finite float; the buffer is large enough.
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    seven_digits out;
    out.digits.reserve(7);
    out.digits += text[0];
    out.digits += text.substr(2, 6);
    std::size_t e = text.find('e');
    std::string_view exp_text = text.substr(e + 1);
    // from_chars accepts a leading "-" but not "+", and would leave the exponent at 0.
    if (exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), out.exponent);
    return out;
}

std::string non_finite_text(float value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

// Adds one unit in the last place of a string of decimal digits.
void increment_digits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    // Reached when every digit was 9: "999" becomes "1000". The text grows by one, so callers must
    // place the decimal point by counting from the end.
    digits.insert(digits.begin(), '1');
}

// Decimal exponent of the leading non-zero digit of validated float text, saturated, so that text out
// of the float range can be sent the way IEEE rounding would send it (infinity or zero).
long long leading_exponent(std::string_view mantissa, std::string_view exponent) {
    long long exp = 0;
    bool negative = false;
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        negative = exponent.front() == '-';
        exponent.remove_prefix(1);
    }
    // The cap is applied at each digit, so an exponent of any length cannot overflow, and its sign
    // is still enough to tell huge from tiny.
    for (char c : exponent) exp = std::min(exp * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exp = -exp;
    long long position = 0;  // exponent of the digit being read
    std::size_t point = mantissa.find('.');
    // The digit just before the point has exponent 0. In "0.001" the walk starts at 0 and reaches
    // the "1" at -3; in "123.4" it stops at once with 2.
    position = static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point) - 1;
    for (char c : mantissa) {
        if (c == '.') continue;
        if (c != '0') return exp + position;
        --position;
    }
    return std::numeric_limits<long long>::min();  // all zeros
}

}  // namespace

// ---- integers ----

std::string format_int(int value) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

std::optional<int> parse_int(std::string_view text) {
    text = trim(text);
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    // Testing the character after the sign rejects "+-5", which would otherwise pass as "-5" once
    // the "+" is dropped below.
    if (digits.empty() || !is_digit(digits.front())) return std::nullopt;
    if (text.front() == '+') text = digits;  // from_chars takes "-" only
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters such as "12a", where from_chars succeeds on the
    // leading digits alone.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// ---- floats ----

std::string format_float(float value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    seven_digits r = round_to_seven_digits(std::fabs(value));
    std::string digits = r.digits;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    // Tested on the exponent after rounding, so a value that rounds up to the next power of ten
    // takes the form that suits its written digits.
    if (r.exponent >= 7 || r.exponent <= -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += r.exponent < 0 ? '-' : '+';
        int e = std::abs(r.exponent);
        if (e < 10) out += '0';
        out += format_int(e);
    } else if (r.exponent >= 0) {
        // Exponent 3 means four integer digits: "12" is padded to "1200". With exponent 1, "125"
        // is cut after two digits to give "12.5".
        std::size_t integer_digits = static_cast<std::size_t>(r.exponent) + 1;
        if (digits.size() <= integer_digits) {
            out += digits;
            out.append(integer_digits - digits.size(), '0');
        } else {
            out.append(digits, 0, integer_digits);
            out += '.';
            out.append(digits, integer_digits);
        }
    } else {
        out += "0.";
        // Exponent -4 puts three zeros after the point, so digits "12" become "0.00012".
        out.append(static_cast<std::size_t>(-r.exponent - 1), '0');
        out += digits;
    }
    return out;
}

std::optional<float> parse_float(std::string_view text) {
    text = trim(text);
    if (equals_ignoring_case(text, "NaN")) return std::numeric_limits<float>::quiet_NaN();
    if (equals_ignoring_case(text, "Infinity") || equals_ignoring_case(text, "+Infinity"))
        return std::numeric_limits<float>::infinity();
    if (equals_ignoring_case(text, "-Infinity")) return -std::numeric_limits<float>::infinity();

    // Check the whole grammar here: from_chars alone would also take "inf", "nan" and stop early.
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t mantissa_begin = i;
    std::size_t digit_count = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digit_count;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digit_count;
    }
    if (digit_count == 0) return std::nullopt;
    std::string_view mantissa = text.substr(mantissa_begin, i - mantissa_begin);
    std::string_view exponent;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t exp_begin = ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exp_digits = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        // An exponent mark needs at least one digit; from_chars would read "1e" as 1 and stop
        // before the "e".
        if (i == exp_digits) return std::nullopt;
        exponent = text.substr(exp_begin, i - exp_begin);
    }
    if (i != text.size()) return std::nullopt;

    std::string_view number = text;
    if (number.front() == '+') number.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                     std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves value unchanged when out of range, so the result is rebuilt here. Only
        // the side matters: "1e39" has leading exponent 39 and gives infinity, "1e-60" gives zero.
        // The sign is applied afterwards, so a tiny negative number becomes -0.
        float magnitude = leading_exponent(mantissa, exponent) > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

// ---- booleans ----

std::string format_bool(bool value) { return value ? "True" : "False"; }

std::optional<bool> parse_bool(std::string_view text) {
    text = trim(text);
    if (equals_ignoring_case(text, "true")) return true;
    if (equals_ignoring_case(text, "false")) return false;
    return std::nullopt;
}

// ---- colours and vectors ----

std::string format_color(glm::vec4 color) {
    return format_float(color.r) + "," + format_float(color.g) + "," + format_float(color.b) + "," +
           format_float(color.a);
}

std::optional<glm::vec4> parse_color(std::string_view text) {
    std::vector<std::string_view> fields = split(text, ',');
    // Checked before indexing. Channels are not limited to 0..1, and the words for NaN and
    // infinity are accepted as well.
    if (fields.size() < 4) return std::nullopt;
    glm::vec4 color;
    for (int i = 0; i < 4; ++i) {
        std::optional<float> channel = parse_float(fields[static_cast<std::size_t>(i)]);
        if (!channel) return std::nullopt;
        color[i] = *channel;
    }
    return color;
}

std::string format_fixed2(float value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return sign + "0.00";
    seven_digits r = round_to_seven_digits(std::fabs(value));

    // Lay the seven digits out as integer and fraction text, then round that text to two decimals,
    // so the second rounding works on the decimal value and not on the binary one.
    std::string integer, fraction;
    // Zero or less means the value is below 1: 0.05 has exponent -2, so one zero goes before its
    // digits and the fraction starts "05".
    int integer_digits = r.exponent + 1;
    if (integer_digits <= 0) {
        integer = "0";
        fraction = std::string(static_cast<std::size_t>(-integer_digits), '0') + r.digits;
    } else if (integer_digits >= 7) {
        integer = r.digits + std::string(static_cast<std::size_t>(integer_digits - 7), '0');
    } else {
        integer = r.digits.substr(0, static_cast<std::size_t>(integer_digits));
        fraction = r.digits.substr(static_cast<std::size_t>(integer_digits));
    }
    // Guarantees the two kept decimals and the digit that decides rounding, even when the integer
    // part used up all seven digits.
    if (fraction.size() < 3) fraction.append(3 - fraction.size(), '0');
    // The point is left out so that a carry can run from the decimals into the integer part:
    // 9.995f gives "999", then "1000", written as "10.00".
    std::string kept = integer + fraction.substr(0, 2);
    if (fraction[2] >= '5') increment_digits(kept);  // the magnitude grows: halves away from zero
    return sign + kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
}

std::string format_vec3(glm::vec3 v) {
    return "(" + format_fixed2(v.x) + ", " + format_fixed2(v.y) + ", " + format_fixed2(v.z) + ")";
}

std::optional<glm::vec3> parse_vec3(std::string_view text) {
    // The fields point into this copy, so it has to stay alive and unchanged until the last one is
    // parsed. Swapping brackets for spaces lets parse_float trim them at the ends of a field,
    // while one inside a number still makes it fail.
    std::string cleaned(text);
    for (char& c : cleaned)
        if (c == '(' || c == ')') c = ' ';
    std::vector<std::string_view> fields = split(cleaned, ',');
    if (fields.size() < 3) return std::nullopt;
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        std::optional<float> component = parse_float(fields[static_cast<std::size_t>(i)]);
        if (!component) return std::nullopt;
        v[i] = *component;
    }
    return v;
}

}  // namespace lumetta
