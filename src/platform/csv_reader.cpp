/*
 * Splits CSV text into rows of cells in one forward pass that steps back only after a broken
 * quote. The main loop handles one character or one whole quoted section at a time, and end_cell
 * and end_row move the finished text into the grid. Index and line number must move together,
 * since faults are reported by line.
 */
#include "platform/csv_reader.h"

namespace lumetta {

std::vector<std::vector<std::string>> parse_csv(std::string_view text, std::vector<csv_fault>* faults) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());

    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool cell_started = false;  // false only at the very start of a row, before anything was read
    bool at_cell_start = true;
    std::size_t i = 0;
    int line = 1;

    auto end_cell = [&] {
        row.push_back(std::move(cell));
        // A moved-from string has unspecified content, so it is cleared before reuse.
        cell.clear();
        at_cell_start = true;
    };
    auto end_row = [&] {
        end_cell();
        rows.push_back(std::move(row));
        row.clear();
        cell_started = false;
    };
    auto is_break = [](char c) { return c == '\r' || c == '\n'; };
    // Skips one line break at j (CRLF counts as one) and counts it.
    auto skip_break = [&](std::size_t j) {
        ++line;
        return j + ((text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ? 2 : 1);
    };

    while (i < text.size()) {
        char c = text[i];
        cell_started = true;
        if (at_cell_start && c == '"') {
            // Quoted cell: read to the closing quote; "" stands for one quote.
            at_cell_start = false;
            const std::size_t opened = ++i;
            const int opened_line = line;
            bool closed = false, spans_lines = false;
            std::string quoted;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        quoted += '"';
                        i += 2;
                        continue;
                    }
                    // Steps past the closing quote, so that the runs_on test looks at the
                    // character after it.
                    ++i;
                    closed = true;
                    break;
                }
                if (is_break(text[i])) {
                    spans_lines = true;
                    // The break is copied as it stands, so a CRLF inside quotes stays two
                    // characters.
                    const std::size_t next = skip_break(i);
                    quoted.append(text.substr(i, next - i));
                    i = next;
                    continue;
                }
                quoted += text[i++];
            }
            // For x,"5 in followed by a line "y",z the quote closes just before y. That marks it
            // as broken, and the rows become x | 5 in and y | z.
            const bool runs_on = closed && spans_lines && i < text.size() && text[i] != ',' && !is_break(text[i]);
            if (closed && !runs_on) {
                cell += quoted;
                // Text after the closing quote is appended by the plain branch below;
                // at_cell_start is already false, so a further quote there is literal.
                continue;
            }
            // The quote was never meant to span lines: the cell is the rest of its own line.
            std::size_t end = opened;
            while (end < text.size() && !is_break(text[end])) ++end;
            // Taken raw: commas stay in the cell and doubled quotes are not merged.
            cell.append(text.substr(opened, end - opened));
            i = end;
            // The search may have counted later breaks. They are read again from here, so the
            // count has to go back too.
            line = opened_line;
            if (faults)
                faults->push_back({opened_line, closed ? "a quote runs over the line's end into a later line"
                                                       : "a quote is never closed"});
            continue;
        }
        at_cell_start = false;
        if (c == ',') {
            end_cell();
            ++i;
        } else if (is_break(c)) {
            end_row();
            i = skip_break(i);
        } else {
            cell += c;
            ++i;
        }
    }
    // After a final line break cell_started is false and no row is added; a last line without a
    // break still gets its row.
    if (cell_started) end_row();
    return rows;
}

}  // namespace lumetta
