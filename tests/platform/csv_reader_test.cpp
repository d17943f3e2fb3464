/*
 * Feeds small CSV texts to the parser and compares the whole grid of cells, so a lost, extra or
 * shifted cell fails. The first table covers well-formed and odd but accepted input, the second
 * covers quotes that never close properly and the line numbers reported for them, and the last
 * test parses one realistic table. The fault list is an optional second argument, and the rows
 * come back the same way with or without it.
 */
#include "platform/csv_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumetta {
namespace {

using grid = std::vector<std::vector<std::string>>;

// The rule behind the line break cases: a break ends a row and does not start one. So empty text
// has no rows, a lone break has one row with one empty cell, and a final break adds nothing.
TEST(csv_reader, table_of_cases) {
    struct {
        const char* name;
        // A std::string and not a char pointer, so that the NUL case can carry its full length of
        // 5 bytes.
        std::string text;
        grid rows;
    } cases[] = {
        {"empty text", "", {}},
        {"one cell", "a", {{"a"}}},
        {"cells and rows", "a,b,c\n1,2,3", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"final LF adds no row", "a,b\n", {{"a", "b"}}},
        {"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"lone CR", "a\rb\r", {{"a"}, {"b"}}},
        {"mixed breaks", "a\r\nb\nc\rd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"empty line is a row of one empty cell", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"only a line break", "\n", {{""}}},
        {"two final line breaks", "a\n\n", {{"a"}, {""}}},
        {"empty cells", ",a,,\n", {{"", "a", "", ""}}},
        {"rows of different lengths", "1\n1,2,3\n1,2\n", {{"1"}, {"1", "2", "3"}, {"1", "2"}}},
        {"quoted comma", "\"a,b\",c", {{"a,b", "c"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
        {"quoted line breaks kept as written", "\"l1\nl2\r\nl3\",z\n", {{"l1\nl2\r\nl3", "z"}}},
        {"empty quoted cell", "\"\",\"\"\n", {{"", ""}}},
        {"only a doubled quote inside", "\"\"\"\"", {{"\""}}},
        {"quote inside an unquoted cell is text", "ab\"c,d", {{"ab\"c", "d"}}},
        {"text after a closing quote is kept", "\"ab\"cd,e", {{"abcd", "e"}}},
        {"space before a quote makes it text", " \"a\",b", {{" \"a\"", "b"}}},
        {"spaces are kept", " a , b ", {{" a ", " b "}}},
        {"unterminated quote ends with its line", "a,\"b,c\nd", {{"a", "b,c"}, {"d"}}},
        {"lone quote", "\"", {{""}}},
        {"BOM skipped", "\xEF\xBB\xBFid,en\n1,x", {{"id", "en"}, {"1", "x"}}},
        {"BOM only at the start", "a\n\xEF\xBB\xBF" "b", {{"a"}, {"\xEF\xBB\xBF" "b"}}},
        {"UTF-8 and bars pass through", "10043,\xE8\x83\x8C\xE6\x99\xAF,a|b||c", {{"10043", "\xE8\x83\x8C\xE6\x99\xAF", "a|b||c"}}},
        {"NUL bytes are text", std::string("a\0b,c", 5), {{std::string("a\0b", 3), "c"}}},
    };
    // The case name is printed on failure, since the loop gives every case the same source line.
    for (const auto& c : cases) EXPECT_EQ(parse_csv(c.text), c.rows) << c.name;
}

// A broken quote costs its own line and nothing after it, and the line is reported.
TEST(csv_reader, a_broken_quote_loses_only_its_line_and_names_it) {
    struct {
        const char* name;
        std::string text;
        grid rows;
        std::vector<int> lines;
    } cases[] = {
        {"never closed", "id,en\n1,\"one\n2,two\n3,three\n", {{"id", "en"}, {"1", "one"}, {"2", "two"}, {"3", "three"}}, {2}},
        {"closed by a later cell's opening quote", "id,en\n1,\"one\n2,two\n3,\"th,ree\"\n4,four",
         {{"id", "en"}, {"1", "one"}, {"2", "two"}, {"3", "th,ree"}, {"4", "four"}}, {2}},
        {"after a good multi-line cell, CRLF", "1,\"a\r\nb\"\r\n2,\"x\r\n3,y\r\n",
         {{"1", "a\r\nb"}, {"2", "x"}, {"3", "y"}}, {3}},
        {"two broken lines", "1,\"a\n2,\"b\n3,c", {{"1", "a"}, {"2", "b"}, {"3", "c"}}, {1, 2}},
        {"a good table reports nothing", "1,\"a,b\",\"l1\nl2\"\n2,c", {{"1", "a,b", "l1\nl2"}, {"2", "c"}}, {}},
    };
    // The hard case is a broken quote followed by a good one further down. Running on to the next
    // quote would swallow the row 2,two and the start of row 3, so the parser has to give up at
    // the end of the broken line and read on from there.
    for (const auto& c : cases) {
        std::vector<csv_fault> faults;
        EXPECT_EQ(parse_csv(c.text, &faults), c.rows) << c.name;
        std::vector<int> lines;
        for (const auto& f : faults) lines.push_back(f.line);
        // Comparing complete lists checks order and count too, and the empty list of the good
        // table rules out false reports.
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// The language table's shape: a header, then number and three texts per line.
TEST(csv_reader, language_table_shape) {
    // The quoted break must not split its row, so four physical lines give three rows.
    grid rows = parse_csv("id,cn,tw,en\r\n10062,\"a,b\",\"\",\"line\nbreak\"\r\n10043,,x,\r\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"10062", "a,b", "", "line\nbreak"}));
    // The trailing comma before CRLF still opens a fourth, empty cell. Without it the columns
    // would differ in number from the header.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"10043", "", "x", ""}));
}

}  // namespace
}  // namespace lumetta
