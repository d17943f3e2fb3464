// The scene record's layout, described once: its sections in writing order, each a keyword and its
// fields in order with their text forms. The writer, the check and the reader all follow this
// table, and tests take field positions from it by name.
//
// A record is one "|"-separated line, every field followed by "|". A reader walks it field by field:
// a field naming a section starts that section and its fields follow; any other field is skipped
// alone. So sections may repeat (lights, face weights) or be left out, and fields an older writer
// never wrote, or a newer one added, never derail the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

class girl;
class sys;
class ui_save;

// How a field is written and read (core/text_forms.h).
enum class field_form {
    integer,  // "3"
    number,   // float text, "0.35"
    flag,     // "True" / "False"
    color,    // "1,0.5,0.25,1"
    vector,   // "(0.12, 1.00, -2.01)", two decimals
    text,     // a name, as it stands (never fails)
};

struct record_field {
    std::string_view name;   // how code and tests name the field
    field_form form;
    std::string_view what;   // for error messages: "the light intensity"
    // Integer fields with a closed range: outside it the record fails with range_what.
    std::optional<int> min = std::nullopt, max = std::nullopt;
    std::string_view range_what = {};
    // A field only records of this version carry (0: every version).
    std::int32_t only_in_version = 0;

    bool present_in(std::int32_t version) const { return only_in_version == 0 || only_in_version == version; }
};

using field_value = std::variant<int, float, bool, glm::vec4, glm::vec3, std::string>;

struct record_section;

// One section's values, by field name, in the table's order.
class section_values {
public:
    explicit section_values(const record_section& section);
    const record_section& section() const { return *m_section; }

    void set(std::string_view field, field_value value);
    bool has(std::string_view field) const;
    int integer(std::string_view field) const { return std::get<int>(at(field)); }
    float number(std::string_view field) const { return std::get<float>(at(field)); }
    bool flag(std::string_view field) const { return std::get<bool>(at(field)); }
    glm::vec4 color(std::string_view field) const { return std::get<glm::vec4>(at(field)); }
    glm::vec3 vector(std::string_view field) const { return std::get<glm::vec3>(at(field)); }
    const std::string& text(std::string_view field) const { return std::get<std::string>(at(field)); }

    // Any form; an unset field reads as integer 0.
    const field_value& at(std::string_view field) const;

private:
    const record_section* m_section;
    std::vector<std::optional<field_value>> m_values;
};

// What a section's writer and reader work on.
struct record_scene {
    sys& hub;
    ui_save& panel;
};

// The reader's state while it walks one record; the check and the apply pass each start afresh.
struct record_walk {
    record_scene scene;
    bool apply = false;            // false: check only, nothing in the scene changes
    std::int32_t version = 102;    // set by the "ver" section
    girl* current = nullptr;       // the model the record has chosen so far
    const record_section* section = nullptr;  // the section being read
    std::size_t start = 0;         // index of its keyword in the record
    std::string* error = nullptr;
    int lights = 0;            // light sections met so far
    int lights_left_out = 0;   // past the set's cap: skipped, and the load says so

    // Fails the record at the section's keyword or at one of its fields, by name.
    bool fail(const std::string& expected);
    bool fail_at(std::string_view field, const std::string& expected);
};

struct record_section {
    std::string_view keyword;
    std::vector<record_field> fields;
    // Writers put an empty field before the section (the face weights have always had one).
    bool blank_before = false;
    // The values of every instance of this section the scene holds now, in writing order: none
    // for a section the scene has nothing for. False with error when the scene can't be written.
    bool (*write)(const record_scene& scene, std::vector<section_values>& out, std::string& error) = nullptr;
    // Checks the scene can take the values (walk.apply false) or applies them (true). False after
    // walk.fail when it can't.
    bool (*read)(record_walk& walk, const section_values& values) = nullptr;

    // How many fields follow the keyword in a record of this version.
    std::size_t length(std::int32_t version) const;
    // Where a field stands after the keyword (1 is the first), in a record of this version;
    // nullopt for a name the section does not have or a field the version leaves out.
    std::optional<std::size_t> offset(std::string_view field, std::int32_t version = 102) const;
};

// Every section, in the order the writer writes them.
const std::vector<record_section>& scene_record_sections();
const record_section* find_record_section(std::string_view keyword);

// Appends the section's text ("keyword|field|...|") to a record.
// False, with the field named, when a value is not a finite number: such a scene is never written.
bool write_record_section(std::string& record, const section_values& values, std::int32_t version,
                          std::string& error);
// Reads the fields after the keyword at `start`; false with error naming the first bad field.
bool read_record_section(const std::vector<std::string>& fields, std::size_t start, const record_section& section,
                         std::int32_t version, section_values& out, std::string& error);

}  // namespace lumetta
