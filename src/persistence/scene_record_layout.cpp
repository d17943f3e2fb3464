/*
 * Turns a section's values into the record's text and back, led by the section table instead of
 * code for each field. On a save, a section's writer fills a section_values and
 * write_record_section walks the table's fields in order, giving each value the text of its form.
 * On a load, read_record_section walks the same fields, parses each text and stores the result for
 * the section's read function. Both skip fields the version leaves out, so positions agree only
 * when both sides use the same version. A failure comes back as false with a message giving a
 * field's index or name.
 */
#include "persistence/scene_record_layout.h"

#include <cmath>

#include "core/text_forms.h"

namespace lumetta {

namespace {

std::optional<std::size_t> index_of(const record_section& s, std::string_view field) {
    for (std::size_t i = 0; i < s.fields.size(); ++i)
        if (s.fields[i].name == field) return i;
    return std::nullopt;
}

// The value must hold the type its form names: std::get throws std::bad_variant_access on a
// mismatch, and section_values::set does not look for one.
std::string text_of(const field_value& v, field_form form) {
    switch (form) {
        case field_form::integer: return format_int(std::get<int>(v));
        case field_form::number: return format_float(std::get<float>(v));
        case field_form::flag: return format_bool(std::get<bool>(v));
        case field_form::color: return format_color(std::get<glm::vec4>(v));
        case field_form::vector: return format_vec3(std::get<glm::vec3>(v));
        case field_form::text: return std::get<std::string>(v);
    }
    return {};
}

// The parsed value, or nullopt with the words the error message uses for the form.
// A scene holds finite numbers only: NaN or an infinity (also a number too large for a float)
// would black out the view and every photo, and the next autosave would keep it.
bool finite(const field_value& v) {
    if (const float* f = std::get_if<float>(&v)) return std::isfinite(*f);
    auto all = [](const auto& vec) {
        for (int i = 0; i < vec.length(); ++i)
            if (!std::isfinite(vec[i])) return false;
        return true;
    };
    if (const glm::vec4* c = std::get_if<glm::vec4>(&v)) return all(*c);
    if (const glm::vec3* p = std::get_if<glm::vec3>(&v)) return all(*p);
    // Integers, flags and texts have nothing to check and count as finite.
    return true;
}

// The form's words go into expected_form before the text is parsed, so the caller has them on
// failure. Plain text can't fail and leaves them as they were.
std::optional<field_value> parse(const std::string& text, field_form form, const char*& expected_form) {
    auto wrap = [](const auto& v) -> std::optional<field_value> {
        // Text that does not parse and text that parses to NaN or an infinity both end as nullopt,
        // so they share one message.
        if (!v || !finite(field_value(*v))) return std::nullopt;
        return field_value(*v);
    };
    switch (form) {
        case field_form::integer: expected_form = " as integer text"; return wrap(parse_int(text));
        case field_form::number: expected_form = " as finite float text"; return wrap(parse_float(text));
        case field_form::flag: expected_form = " as True or False"; return wrap(parse_bool(text));
        case field_form::color: expected_form = " as colour text r,g,b,a of finite numbers"; return wrap(parse_color(text));
        case field_form::vector: expected_form = " as vector text (x, y, z) of finite numbers"; return wrap(parse_vec3(text));
        case field_form::text: return field_value(text);
    }
    return std::nullopt;
}

}  // namespace

section_values::section_values(const record_section& section) : m_section(&section), m_values(section.fields.size()) {}

// A name the section does not have is ignored, so a misspelt one leaves its field unset.
void section_values::set(std::string_view field, field_value value) {
    if (auto i = index_of(*m_section, field)) m_values[*i] = std::move(value);
}

bool section_values::has(std::string_view field) const {
    auto i = index_of(*m_section, field);
    return i && m_values[*i].has_value();
}

const field_value& section_values::at(std::string_view field) const {
    // A default field_value holds its first alternative, int 0. So integer() gives 0 for an unset
    // field, while number(), flag() and the other typed getters throw std::bad_variant_access.
    static const field_value none;
    auto i = index_of(*m_section, field);
    return i && m_values[*i] ? *m_values[*i] : none;
}

bool record_walk::fail(const std::string& expected) {
    // A message already there is kept, so the first failure is the one reported.
    if (error->empty()) *error = "field " + std::to_string(start) + ": expected " + expected;
    return false;
}

bool record_walk::fail_at(std::string_view field, const std::string& expected) {
    // Offsets count from 1 after the keyword: in a light section starting at field 7, "type" is
    // field 8 and "angles" field 17. A name this version lacks falls back to the keyword itself.
    const std::size_t at = start + section->offset(field, version).value_or(0);
    if (error->empty()) *error = "field " + std::to_string(at) + ": expected " + expected;
    return false;
}

std::size_t record_section::length(std::int32_t version) const {
    std::size_t n = 0;
    for (const record_field& f : fields)
        if (f.present_in(version)) ++n;
    return n;
}

std::optional<std::size_t> record_section::offset(std::string_view field, std::int32_t version) const {
    std::size_t at = 0;
    for (const record_field& f : fields) {
        if (!f.present_in(version)) continue;
        ++at;
        if (f.name == field) return at;
    }
    return std::nullopt;
}

const record_section* find_record_section(std::string_view keyword) {
    for (const record_section& s : scene_record_sections())
        if (s.keyword == keyword) return &s;
    return nullptr;
}

bool write_record_section(std::string& record, const section_values& values, std::int32_t version,
                          std::string& error) {
    const record_section& s = values.section();
    // All values are checked before anything is appended, so a refused section leaves the record
    // as it was.
    for (const record_field& f : s.fields)
        if (f.present_in(version) && values.has(f.name) && !finite(values.at(f.name))) {
            error = "the scene's " + std::string(s.keyword) + " " + std::string(f.name) + " is not a finite number";
            return false;
        }
    if (s.blank_before) record += '|';
    record += s.keyword;
    record += '|';
    for (const record_field& f : s.fields) {
        if (!f.present_in(version)) continue;
        // A writer that leaves a field unset writes it empty; the round-trip tests catch that.
        if (values.has(f.name)) record += text_of(values.at(f.name), f.form);
        record += '|';
    }
    return true;
}

bool read_record_section(const std::vector<std::string>& fields, std::size_t start, const record_section& section,
                         std::int32_t version, section_values& out, std::string& error) {
    // The index of the section's last field: a light at field 7 has ten fields, so last is 17 and
    // the record needs at least 18.
    const std::size_t last = start + section.length(version);
    if (last >= fields.size()) {
        error = "field " + std::to_string(start) + ": expected the record ends inside a " +
                std::string(section.keyword) + " section (it needs field " + std::to_string(last) + ")";
        return false;
    }
    std::size_t i = start;
    for (const record_field& f : section.fields) {
        if (!f.present_in(version)) continue;
        ++i;
        const char* expected_form = "";
        auto value = parse(fields[i], f.form, expected_form);
        if (!value) {
            error = "field " + std::to_string(i) + ": expected " + std::string(f.what) + expected_form + ", found '" +
                    fields[i] + "'";
            return false;
        }
        // A range belongs on integer fields only, with min and max given together, since both are
        // compared with an int here.
        if (f.min && (std::get<int>(*value) < *f.min || std::get<int>(*value) > *f.max)) {
            error = "field " + std::to_string(i) + ": expected " + std::string(f.range_what) + ", found " + fields[i];
            return false;
        }
        out.set(f.name, std::move(*value));
    }
    return true;
}

}  // namespace lumetta
