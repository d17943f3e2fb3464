/*
 * Checks the XML reader from parsing text to walking the result. A document parses a string,
 * reporting failure through its return value and an error text, and then hands out its root
 * element, from which children and attributes are read. Elements and documents without content
 * answer with empty results, so callers can test them as booleans.
 */
#include "platform/xml_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumetta {
namespace {

// Keeps order and duplicates, so one comparison checks which children came back, how many and in
// what sequence.
std::vector<std::string> names_of(const std::vector<xml_element>& elements) {
    std::vector<std::string> names;
    for (const auto& e : elements) names.push_back(e.name());
    return names;
}

TEST(xml_reader, elements_and_attributes_in_document_order) {
    xml_document doc;
    std::string error;
    ASSERT_TRUE(doc.parse(R"(<?xml version="1.0" encoding="utf-8"?>
<girl>
  <!-- a comment and some text are not elements -->
  text
  <a type="poser" value="A"/>
  <b type="face" value="B &amp; &quot;C&quot;">ignored <inner/></b>
  <a type="poser" value="&#x59CB;"/>
</girl>)",
                          error))
        << error;
    EXPECT_TRUE(error.empty());
    xml_element root = doc.root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.name(), "girl");
    std::vector<xml_element> children = root.children();
    // The comment and the loose text are left out, and so is inner, because children() goes down
    // one level only.
    EXPECT_EQ(names_of(children), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(children[0].attribute("type"), "poser");
    EXPECT_EQ(children[1].attribute("value"), "B & \"C\"");
    // The character reference 59CB (hex) comes back as UTF-8, which takes three bytes: E5 A7 8B.
    EXPECT_EQ(children[2].attribute("value"), "\xE5\xA7\x8B");
    EXPECT_EQ(children[0].attribute("missing"), std::nullopt);
    EXPECT_EQ(children[0].attribute("Type"), std::nullopt) << "attribute names are case-sensitive";
    EXPECT_EQ(names_of(children[1].children()), (std::vector<std::string>{"inner"}));
    EXPECT_TRUE(children[0].children().empty());
}

// An empty value must differ from a missing attribute, which gives nullopt.
TEST(xml_reader, empty_attribute_is_present) {
    xml_document doc;
    std::string error;
    ASSERT_TRUE(doc.parse("<r><e value=\"\"/></r>", error)) << error;
    EXPECT_EQ(doc.root().children().at(0).attribute("value"), "");
}

// The cases are a mismatched closing tag, an unquoted value on the second line, empty text and a
// tag cut short. The last two are located by offset instead of line.
TEST(xml_reader, malformed_text_reports_where_and_what) {
    struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"<girl><a type=\"poser\"></girl>", "line 1"},
        {"<girl>\n  <a type=poser/>\n</girl>", "line 2"},
        {"", "offset 0"},
        {"<girl", "offset"},
    };
    for (const auto& c : cases) {
        xml_document doc;
        std::string error;
        EXPECT_FALSE(doc.parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_GT(error.size(), std::string(c.where).size() + 5) << "a description follows: " << error;
        EXPECT_FALSE(doc.root()) << "a failed parse leaves no document";
    }
}

TEST(xml_reader, empty_element_and_unparsed_document_are_harmless) {
    xml_element none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.name(), "");
    EXPECT_TRUE(none.children().empty());
    EXPECT_EQ(none.attribute("type"), std::nullopt);
    xml_document doc;
    EXPECT_FALSE(doc.root());
}

TEST(xml_reader, a_document_can_be_parsed_again) {
    xml_document doc;
    std::string error;
    ASSERT_TRUE(doc.parse("<one/>", error));
    // The second parse replaces the first tree, so the root is two and nothing of one remains.
    ASSERT_TRUE(doc.parse("<two><x/></two>", error));
    EXPECT_EQ(doc.root().name(), "two");
    // Moving hands the parsed tree to the new document, whose root still has its one child.
    xml_document moved = std::move(doc);
    EXPECT_EQ(moved.root().children().size(), 1u);
}

}  // namespace
}  // namespace lumetta
