// Field positions in a scene record by section and field name, from the record's own layout
// table, so tests say "the bloom threshold of the cam section" instead of an index.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/scene_record_layout.h"

namespace lumetta::testing {

// Index of the nth (from 0) field holding `keyword`; the records tests build name nothing else
// like a keyword. fields.size() when there is no such section.
inline std::size_t section_start(const std::vector<std::string>& fields, std::string_view keyword, int nth = 0) {
    auto it = fields.begin();
    for (int k = 0; it != fields.end(); ++it)
        if (*it == keyword && k++ == nth) break;
    return static_cast<std::size_t>(it - fields.begin());
}

// Index of one field of the nth section with that keyword, in a record of the given version.
inline std::size_t field_position(const std::vector<std::string>& fields, std::string_view keyword,
                                  std::string_view field, int nth = 0, std::int32_t version = 102) {
    const record_section* section = find_record_section(keyword);
    EXPECT_NE(section, nullptr) << keyword;
    const auto offset = section ? section->offset(field, version) : std::nullopt;
    EXPECT_TRUE(offset.has_value()) << keyword << "/" << field;
    return section_start(fields, keyword, nth) + offset.value_or(0);
}

}  // namespace lumetta::testing
