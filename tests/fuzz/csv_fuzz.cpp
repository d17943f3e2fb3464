// Fuzzes the CSV reader: any bytes must parse without a fault, and the grid must survive being
// written back as fully quoted CSV and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/csv_reader.h"

namespace {

std::string write_quoted(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) out += ',';
            out += '"';
            for (char c : row[i]) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto rows = lumetta::parse_csv(text);
    std::size_t cell_bytes = 0;
    for (const auto& row : rows) {
        if (row.empty()) std::abort();  // every row holds at least one cell
        for (const auto& cell : row) cell_bytes += cell.size();
    }
    if (cell_bytes > size) std::abort();  // cells only ever hold input bytes
    if (lumetta::parse_csv(write_quoted(rows)) != rows) std::abort();
    return 0;
}
