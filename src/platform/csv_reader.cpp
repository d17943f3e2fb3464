#include "platform/csv_reader.h"

namespace lumetta {

std::vector<std::vector<std::string>> parse_csv(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());

    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool cell_started = false;  // false only at the very start of a row, before anything was read
    bool at_cell_start = true;
    std::size_t i = 0;

    auto end_cell = [&] {
        row.push_back(std::move(cell));
        cell.clear();
        at_cell_start = true;
    };
    auto end_row = [&] {
        end_cell();
        rows.push_back(std::move(row));
        row.clear();
        cell_started = false;
    };

    while (i < text.size()) {
        char c = text[i];
        cell_started = true;
        if (at_cell_start && c == '"') {
            // Quoted cell: read to the closing quote; "" stands for one quote.
            at_cell_start = false;
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += text[i++];
            }
            continue;
        }
        at_cell_start = false;
        if (c == ',') {
            end_cell();
            ++i;
        } else if (c == '\r' || c == '\n') {
            end_row();
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        } else {
            cell += c;
            ++i;
        }
    }
    if (cell_started) end_row();
    return rows;
}

}  // namespace lumetta
