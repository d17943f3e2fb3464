// Reads CSV text (RFC 4180) into rows of cells, for tables that ship as text such as the language
// table. Lenient by design: any input gives some grid and nothing throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// What broke a line of the text, by its line number (1 for the first line).
struct csv_fault {
    int line = 0;
    std::string what;
};

// Cells are separated by ",", rows by LF, CRLF or a lone CR. A cell that starts with a double quote
// runs to the matching quote: inside it, "" is one quote and commas and line breaks are text. Text
// after a closing quote is kept as it comes. A UTF-8 byte-order mark at the start is skipped. Every
// line break ends a row, so a final line break adds no row and an empty line is a row with one empty
// cell; empty text gives no rows.
// A broken quote costs one line only: a quote never closed, or one whose cell runs over a line break
// and "closes" on a quote followed by more text (the opening quote of a later cell), ends its cell
// at the end of its own line, and reading goes on with the next line. Each such line is reported.
std::vector<std::vector<std::string>> parse_csv(std::string_view text, std::vector<csv_fault>* faults = nullptr);

}  // namespace lumetta
