// A small table of text cells read from a CSV resource, with typed accessors. The language table
// is read through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/csv_reader.h"

namespace lumetta {

class resources;
class engine_log;

class cvs {
public:
    // Reads the named resource and parses it as CSV; false (and a log line) when it is missing.
    bool load(const resources& res, const std::string& file, engine_log& log);
    void load_text(const std::string& text);

    // An empty cell reads as "0". Out of range reads as "0" too rather than failing.
    std::string get(int y, int x) const;
    std::optional<std::int32_t> get_int(int y, int x) const;
    std::optional<float> get_float(int y, int x) const;
    std::vector<std::string> gets(int y, int x) const;
    std::optional<std::vector<std::int32_t>> get_ints(int y, int x) const;
    std::optional<std::vector<float>> get_floats(int y, int x) const;
    std::int32_t get_length() const { return static_cast<std::int32_t>(m_grid.size()); }
    // The lines whose quotes broke, found by the last load; each cost that line only.
    const std::vector<csv_fault>& faults() const { return m_faults; }
    // Cells actually present in row y (the reader keeps ragged rows as they are).
    int row_length(int y) const;

private:
    std::vector<std::vector<std::string>> m_grid;
    std::vector<csv_fault> m_faults;
};

}  // namespace lumetta
