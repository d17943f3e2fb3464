/*
 * Handles the platform-neutral side of calls into Java: it turns JNI-style type signatures into
 * lists of bridge types, checks argument values against those types and describes mismatches in
 * words. Parsing walks the text with one shared position that read_type moves forward, and the
 * callers check what is left over. Failures come back as an empty optional plus a message, or as a
 * non-empty message from check_argument. bridge_scope keeps object handles and gives them back to
 * the bridge when it ends.
 */
#include "platform/android/android_bridge.h"

#include <algorithm>

namespace lumetta {

// Any other kind of value, a string included, gives the null handle, so callers can't tell it from
// a null object here.
bridge_handle bridge_result::handle() const {
    if (const auto* h = std::get_if<bridge_handle>(&value)) return *h;
    return {};
}

// An empty string still counts as text; only a value of another kind, null among them, gives
// nullopt.
std::optional<std::string> bridge_result::text() const {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Signatures
// ---------------------------------------------------------------------------------------------

namespace {

// Reads one type at `at`, moving past it.
std::optional<bridge_type> read_type(std::string_view sig, std::size_t& at, std::string& error) {
    // Reached for "()", for instance: the result type is missing, so the position already equals
    // the length.
    if (at >= sig.size()) {
        error = "signature '" + std::string(sig) + "' ends inside a type";
        return std::nullopt;
    }
    // Kept for the error message, because the array case moves `at` before it knows whether the
    // element type is supported.
    const std::size_t begin = at;
    switch (sig[at]) {
        case 'V': ++at; return bridge_type::void_type;
        case 'Z': ++at; return bridge_type::boolean;
        case 'I': ++at; return bridge_type::int32;
        case 'J': ++at; return bridge_type::int64;
        case 'L': {
            // For "Ljava/lang/String;" read from 0, the ';' is at 17, the name is the 16
            // characters between, and `at` becomes 18. "L;" is refused because its name would be
            // empty.
            const std::size_t end = sig.find(';', at);
            if (end == std::string_view::npos || end == at + 1) {
                error = "signature '" + std::string(sig) + "' has an unterminated class name";
                return std::nullopt;
            }
            const std::string_view name = sig.substr(at + 1, end - at - 1);
            at = end + 1;
            // Strings are told apart by their exact class name; every other class is a plain
            // object and its name is not kept.
            return name == "java/lang/String" ? bridge_type::string : bridge_type::object;
        }
        case '[': {
            ++at;
            // substr accepts a position equal to the length and returns an empty view, so a lone
            // "[" falls through to the error instead of throwing. So does "[I", since int arrays
            // are not supported.
            if (sig.substr(at, 1) == "B") {
                ++at;
                return bridge_type::byte_array;
            }
            if (sig.substr(at, 18) == "Ljava/lang/String;") {
                at += 18;
                return bridge_type::string_array;
            }
            break;
        }
        default: break;
    }
    error = "signature '" + std::string(sig) + "': type at " + std::to_string(begin) +
            " is not supported by the bridge (boolean, int, long, String, byte[], String[] and objects are)";
    return std::nullopt;
}

const char* type_name(bridge_type t) {
    switch (t) {
        case bridge_type::void_type: return "void";
        case bridge_type::boolean: return "boolean";
        case bridge_type::int32: return "int";
        case bridge_type::int64: return "long";
        case bridge_type::string: return "String";
        case bridge_type::byte_array: return "byte[]";
        case bridge_type::string_array: return "String[]";
        case bridge_type::object: return "object";
    }
    // Only a value outside the enumerators gets here.
    return "?";
}

}  // namespace

std::optional<bridge_signature> parse_method_signature(std::string_view sig, std::string& error) {
    if (sig.empty() || sig[0] != '(') {
        error = "method signature '" + std::string(sig) + "' does not start with '('";
        return std::nullopt;
    }
    bridge_signature out;
    // Starts after the '('. For "(ILjava/lang/String;)Z" the loop reads int at 1 and String at 2,
    // stops at the ')' at 20, and the result type at 21 is boolean, which leaves `at` at 22, the
    // full length.
    std::size_t at = 1;
    while (at < sig.size() && sig[at] != ')') {
        auto t = read_type(sig, at, error);
        if (!t) return std::nullopt;
        // read_type accepts 'V' because it is valid as a result, so parameters have to rule it out
        // here.
        if (*t == bridge_type::void_type) {
            error = "method signature '" + std::string(sig) + "' has a void parameter";
            return std::nullopt;
        }
        out.parameters.push_back(*t);
    }
    // The loop ends at a ')' or at the end of the text; this tells the two apart.
    if (at >= sig.size()) {
        error = "method signature '" + std::string(sig) + "' has no ')'";
        return std::nullopt;
    }
    ++at;
    auto r = read_type(sig, at, error);
    if (!r) return std::nullopt;
    // For "()VI" the result ends at 3 while the length is 4, so the signature is refused.
    if (at != sig.size()) {
        error = "method signature '" + std::string(sig) + "' has text after its result type";
        return std::nullopt;
    }
    out.result = *r;
    return out;
}

std::optional<bridge_type> parse_field_signature(std::string_view sig, std::string& error) {
    std::size_t at = 0;
    auto t = read_type(sig, at, error);
    if (!t) return std::nullopt;
    // A field has exactly one type: "II" would stop after the first, at 1 of 2.
    if (*t == bridge_type::void_type || at != sig.size()) {
        error = "'" + std::string(sig) + "' is not a field type signature";
        return std::nullopt;
    }
    return t;
}

// Strings are quoted in full, whereas arrays show only their length and objects only their id.
std::string describe_value(const bridge_value& v) {
    struct visitor {
        std::string operator()(bridge_null) const { return "null"; }
        std::string operator()(bool b) const { return b ? "boolean true" : "boolean false"; }
        std::string operator()(std::int32_t i) const { return "int " + std::to_string(i); }
        std::string operator()(std::int64_t i) const { return "long " + std::to_string(i); }
        std::string operator()(const std::string& s) const { return "String \"" + s + "\""; }
        std::string operator()(const std::vector<std::uint8_t>& b) const {
            return "byte[" + std::to_string(b.size()) + "]";
        }
        std::string operator()(const std::vector<std::string>& a) const {
            return "String[" + std::to_string(a.size()) + "]";
        }
        std::string operator()(bridge_handle h) const { return h.is_null() ? "null" : "object #" + std::to_string(h.id); }
    };
    return std::visit(visitor{}, v);
}

std::string check_argument(bridge_type wanted, const bridge_value& given) {
    // Null has two forms, the null value and a handle that is null, and both are accepted wherever
    // Java allows null: strings, arrays and objects, but not primitives.
    const bool is_null = std::holds_alternative<bridge_null>(given) ||
                         (std::holds_alternative<bridge_handle>(given) && std::get<bridge_handle>(given).is_null());
    bool fits = false;
    switch (wanted) {
        case bridge_type::void_type: fits = false; break;
        case bridge_type::boolean: fits = std::holds_alternative<bool>(given); break;
        case bridge_type::int32: fits = std::holds_alternative<std::int32_t>(given); break;
        // Numbers are not widened: an int 5 given for a long is refused with "expected long, got
        // int 5".
        case bridge_type::int64: fits = std::holds_alternative<std::int64_t>(given); break;
        case bridge_type::string: fits = is_null || std::holds_alternative<std::string>(given); break;
        case bridge_type::byte_array: fits = is_null || std::holds_alternative<std::vector<std::uint8_t>>(given); break;
        case bridge_type::string_array: fits = is_null || std::holds_alternative<std::vector<std::string>>(given); break;
        // Any handle fits, as the class was not kept by the parser; a string value does not fit an
        // object parameter.
        case bridge_type::object: fits = is_null || std::holds_alternative<bridge_handle>(given); break;
    }
    if (fits) return {};
    return std::string("expected ") + type_name(wanted) + ", got " + describe_value(given);
}

// ---------------------------------------------------------------------------------------------
// bridge_scope
// ---------------------------------------------------------------------------------------------

bridge_scope::~bridge_scope() {
    // Released in reverse order, the latest held first.
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) m_bridge.release(*it);
}

bridge_handle bridge_scope::hold(const bridge_result& r) {
    // A failed call holds nothing, and a result that is not an object ends up as a null handle,
    // which is not held either.
    if (!r.ok) return {};
    return hold(r.handle());
}

bridge_handle bridge_scope::hold(bridge_handle h) {
    // Recorded once per call, so a handle held twice is released twice unless one hold is passed
    // on.
    if (!h.is_null()) m_held.push_back(h);
    return h;
}

bridge_handle bridge_scope::pass(bridge_handle h) {
    // Takes a handle out of the scope, leaving its release to the caller. The search runs from the
    // back and drops one hold: with 5, 7, 5 held, passing 5 leaves 5, 7. A handle that isn't held
    // is returned unchanged.
    auto it = std::find(m_held.rbegin(), m_held.rend(), h);
    // A reverse iterator's base() points one past its element, so the step forward is needed to
    // erase the element found.
    if (it != m_held.rend()) m_held.erase(std::next(it).base());
    return h;
}

}  // namespace lumetta
