/*
 * Wraps pugixml so that callers hold only plain strings and xml_element handles. parse() fills the
 * document, root() gives the way in, and each element wraps a raw node pointer into that document,
 * turned back into a pugi::xml_node for every query.
 */
#include "platform/xml_reader.h"

#include <algorithm>

#include <pugixml.hpp>

namespace lumetta {

std::string xml_element::name() const { return pugi::xml_node(m_node).name(); }

std::vector<xml_element> xml_element::children() const {
    std::vector<xml_element> out;
    for (pugi::xml_node child : pugi::xml_node(m_node).children())
        if (child.type() == pugi::node_element) out.push_back(xml_element(child.internal_object()));
    return out;
}

std::optional<std::string> xml_element::attribute(std::string_view name) const {
    // pugixml looks attributes up by NUL-terminated name.
    pugi::xml_attribute a = pugi::xml_node(m_node).attribute(std::string(name).c_str());
    if (!a) return std::nullopt;
    return std::string(a.value());
}

xml_document::xml_document() : m_doc(std::make_unique<pugi::xml_document>()) {}
xml_document::~xml_document() = default;
xml_document::xml_document(xml_document&&) noexcept = default;
xml_document& xml_document::operator=(xml_document&&) noexcept = default;

bool xml_document::parse(std::string_view text, std::string& error) {
    // A moved-from document has no m_doc; parsing into it again starts a new one.
    if (!m_doc) m_doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result result = m_doc->load_buffer(text.data(), text.size());
    if (result) {
        error.clear();
        return true;
    }
    // Line and column help whoever edits the file; the offset is what pugixml reports.
    auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
    offset = std::min(offset, text.size());
    std::string_view before = text.substr(0, offset);
    // For offset 6 in "ab\ncdef" one newline lies before it, so the line is 2; that newline is at
    // 2, so the column is 6 - 3 + 1 = 4. Columns count bytes.
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t line_start = before.rfind('\n');
    std::size_t column = offset - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    error = "offset " + std::to_string(offset) + " (line " + std::to_string(line) + ", column " +
            std::to_string(column) + "): " + result.description();
    // pugixml can keep the part it read before the fault; the reset makes root() empty after a
    // failure.
    m_doc->reset();
    return false;
}

xml_element xml_document::root() const {
    if (!m_doc) return {};
    return xml_element(m_doc->document_element().internal_object());
}

}  // namespace lumetta
