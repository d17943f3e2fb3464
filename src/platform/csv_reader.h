// Reads CSV text (RFC 4180) into rows of cells, for tables that ship as text such as the language
// table. Lenient by design: any input gives some grid and nothing throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// Cells are separated by ",", rows by LF, CRLF or a lone CR. A cell that starts with a double quote
// runs to the matching quote: inside it, "" is one quote and commas and line breaks are text. Text
// after a closing quote is kept as it comes, and a quote that is never closed takes the rest of the
// input. A UTF-8 byte-order mark at the start is skipped. Every line break ends a row, so a final line
// break adds no row and an empty line is a row with one empty cell; empty text gives no rows.
std::vector<std::vector<std::string>> parse_csv(std::string_view text);

}  // namespace lumetta
