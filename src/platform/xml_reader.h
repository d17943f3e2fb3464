// A small read-only view of an XML document (model pose data), so that studio code neither sees nor
// includes the XML library underneath.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace lumetta {

// One element of a parsed document; valid only while its xml_document lives. A default-constructed
// element is empty: no name, no children, no attributes.
class xml_element {
public:
    xml_element() = default;
    explicit operator bool() const { return m_node != nullptr; }

    std::string name() const;
    // The child elements in document order; text, comments and processing instructions are skipped.
    std::vector<xml_element> children() const;
    // The attribute's value, nullopt when the element has no attribute of that name.
    std::optional<std::string> attribute(std::string_view name) const;

private:
    friend class xml_document;
    explicit xml_element(pugi::xml_node_struct* node) : m_node(node) {}
    pugi::xml_node_struct* m_node = nullptr;
};

class xml_document {
public:
    xml_document();
    ~xml_document();
    xml_document(xml_document&&) noexcept;
    xml_document& operator=(xml_document&&) noexcept;

    // Parses text (UTF-8, or any encoding its byte-order mark names). On failure returns false and
    // sets error to the offset, line and column of the fault and what is wrong there.
    bool parse(std::string_view text, std::string& error);
    // The document element, or an empty element before a successful parse.
    xml_element root() const;

private:
    std::unique_ptr<pugi::xml_document> m_doc;
};

}  // namespace lumetta
