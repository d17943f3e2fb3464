// The text forms of numbers, flags, colours and vectors inside scene records and the language table.
// They are stored data, so they are exact and never follow the process locale: "." is always the
// decimal point and nothing is grouped.
//
// Choices where the stored form leaves room:
// - Negative zero keeps its sign: format_float(-0.0f) is "-0", and a negative value that rounds to
//   zero at two decimals is "-0.00" (format_vec3, format_fixed2). Reading either back gives -0.0f,
//   so the sign survives a round trip.
// - Non-finite floats are written "NaN", "Infinity" and "-Infinity"; parse_float reads these words
//   back in any letter case.
// - parse_float gives +-infinity for decimal text beyond the float range and +-0 for text below it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace lumetta {

// Decimal digits, "-" before negative values.
std::string format_int(int value);
// Optional surrounding white space, optional sign, decimal digits; out of the int range fails.
std::optional<int> parse_int(std::string_view text);

// Seven significant digits without trailing zeros; scientific ("1.234568E+07", "1E-05") when the
// decimal exponent is 7 or more, or -5 or less.
std::string format_float(float value);
// Optional surrounding white space, optional sign, digits with an optional "." fraction (".5" and
// "5." both count), optional exponent ("E"/"e", optional sign, digits). Nothing else: no hex, no ",".
std::optional<float> parse_float(std::string_view text);

// "True" / "False"; reading accepts any letter case and surrounding white space.
std::string format_bool(bool value);
std::optional<bool> parse_bool(std::string_view text);

// r,g,b,a as float text joined by "," without spaces. Reading splits at every ","; the first four
// fields must be float text, any further fields are ignored.
std::string format_color(glm::vec4 color);
std::optional<glm::vec4> parse_color(std::string_view text);

// "(x, y, z)", each component as format_fixed2 writes it. Reading turns every "(" and ")" into a
// space and splits at ","; the first three fields must be float text, further ones are ignored.
std::string format_vec3(glm::vec3 v);
std::optional<glm::vec3> parse_vec3(std::string_view text);

// Exactly two decimals and at least one integer digit (0.5 -> "0.50"). The value is first rounded to
// seven significant digits and then, in decimal, to two decimals with halves away from zero, so
// 1.005f (1.00499999523 in binary) gives "1.01".
std::string format_fixed2(float value);

}  // namespace lumetta
