/*
 * Holds a parsed CSV grid and hands out its cells as text, numbers or lists split at "|". Typed
 * reads all go through get, so absent and empty cells reach the parsers as "0", while text that
 * does not parse gives nullopt.
 */
#include "core/cvs.h"

#include "core/text_forms.h"
#include "platform/csv_reader.h"
#include "platform/engine.h"
#include "platform/engine_log.h"

namespace lumetta {

bool cvs::load(const resources& res, const std::string& file, engine_log& log) {
    const auto text = res.read_text(file);
    if (!text) {
        log.error("table resource '" + file + "' not found under " + res.root().string());
        // Drops the previous table, so a failed load does not leave old cells readable.
        m_grid.clear();
        m_faults.clear();
        return false;
    }
    load_text(*text);
    return true;
}

void cvs::load_text(const std::string& text) {
    m_faults.clear();
    m_grid = parse_csv(text, &m_faults);
}

int cvs::row_length(int y) const {
    return y >= 0 && y < get_length() ? static_cast<int>(m_grid[static_cast<std::size_t>(y)].size()) : 0;
}

std::string cvs::get(int y, int x) const {
    if (y < 0 || y >= get_length() || x < 0 || x >= row_length(y)) return "0";
    const std::string& cell = m_grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    return cell.empty() ? "0" : cell;
}

std::optional<std::int32_t> cvs::get_int(int y, int x) const { return parse_int(get(y, x)); }
std::optional<float> cvs::get_float(int y, int x) const { return parse_float(get(y, x)); }

std::vector<std::string> cvs::gets(int y, int x) const {
    const std::string cell = get(y, x);
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // "1||3" gives "1", "" and "3": an empty piece stays empty, unlike an empty cell, which gives
    // the single piece "0".
    while (true) {
        const std::size_t bar = cell.find('|', from);
        pieces.push_back(cell.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return pieces;
}

std::optional<std::vector<std::int32_t>> cvs::get_ints(int y, int x) const {
    std::vector<std::int32_t> out;
    for (const auto& piece : gets(y, x)) {
        auto v = parse_int(piece);
        // One bad piece fails the whole list; skipping it would shift the later values to wrong
        // positions.
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

std::optional<std::vector<float>> cvs::get_floats(int y, int x) const {
    std::vector<float> out;
    for (const auto& piece : gets(y, x)) {
        auto v = parse_float(piece);
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

}  // namespace lumetta
