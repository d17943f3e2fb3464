/*
 * Turns authored JSON into component fields and node pointers, gathering mistakes as messages
 * instead of stopping at the first. Reads go through take, which marks the key as used, so finish
 * can report leftover keys and must run after the last read. An absent key leaves its target
 * alone, so defaults survive. Reference fields pass their text to scene_refs::resolve, and its
 * reason for failing is added to the shared error list behind the key's name.
 */
#include "app/component_registry.h"

#include "platform/engine.h"
#include "platform/scene/world.h"

namespace lumetta {

using nlohmann::json;

namespace {
// Depth-first, parent before children: a match deep under the first child wins over a direct
// second child. The starting node itself is not tested.
node* find_descendant(node& from, const std::string& name) {
    for (const auto& c : from.children()) {
        if (c->name() == name) return c.get();
        if (node* n = find_descendant(*c, name)) return n;
    }
    return nullptr;
}
}  // namespace

// Returns null and fills error on failure; error is untouched on success.
node* scene_refs::resolve(const std::string& ref, std::string& error, node* start) const {
    if (ref.empty() || ref[0] != '@') {
        error = "reference '" + ref + "' must start with @";
        return nullptr;
    }
    std::string path = ref.substr(1);
    node* base = start ? start : m_root;
    // Templates hang under their own root, so this prefix overrides start as well. The 10 is the
    // length of "templates/".
    if (path.rfind("templates/", 0) == 0) {
        base = &m_world.template_root();
        path = path.substr(10);
    }
    // For "@a//b/c" path becomes "a" and below "b/c"; this split must come before the lookup, as
    // find gets only the part ahead of the double slash.
    std::string below;
    if (const auto deep = path.find("//"); deep != std::string::npos) {
        below = path.substr(deep + 2);
        path = path.substr(0, deep);
    }
    // An empty path means the base itself, so "@" names it and "@//b" searches under it.
    node* n = path.empty() ? base : base->find(path);
    if (n && !below.empty()) {
        // Several names may follow: "@a//b/c" finds b anywhere below a, then c below b.
        const auto slash = below.find('/');
        // Without a slash the position is npos and substr takes the whole name.
        n = find_descendant(*n, below.substr(0, slash));
        if (n && slash != std::string::npos) n = n->find(below.substr(slash + 1));
    }
    if (!n) error = "reference '" + ref + "' points at no node";
    return n;
}

const json* fields::take(const char* key) {
    // Marked even when the key is absent, which is harmless: finish looks only at keys the object
    // holds.
    m_used.insert(key);
    auto it = m_json.find(key);
    return it == m_json.end() ? nullptr : &*it;
}

const json* fields::raw(const char* key) { return take(key); }

void fields::value(const char* key, float& out) { read_number(key, out); }
bool fields::read_number(const char* key, float& out) {
    const json* j = take(key);
    if (!j) return false;
    if (!j->is_number()) {
        error(std::string(key) + " must be a number");
        return false;
    }
    out = j->get<float>();
    return true;
}
void fields::value(const char* key, int& out) {
    if (const json* j = take(key)) {
        // A number written 2.0 is stored as a float and is refused here.
        if (j->is_number_integer()) out = j->get<int>();
        else error(std::string(key) + " must be an integer");
    }
}
void fields::value(const char* key, std::uint32_t& out) {
    if (const json* j = take(key)) {
        if (j->is_number_unsigned()) out = j->get<std::uint32_t>();
        else error(std::string(key) + " must be a non-negative integer");
    }
}
void fields::value(const char* key, bool& out) {
    if (const json* j = take(key)) {
        if (j->is_boolean()) out = j->get<bool>();
        else error(std::string(key) + " must be true or false");
    }
}
void fields::value(const char* key, std::string& out) {
    if (const json* j = take(key)) {
        if (j->is_string()) out = j->get<std::string>();
        else error(std::string(key) + " must be a string");
    }
}
void fields::value(const char* key, std::vector<std::string>& out) {
    if (const json* j = take(key)) {
        if (!j->is_array()) return error(std::string(key) + " must be a list of strings");
        // Cleared only once the value is known to be a list, so the authored list replaces the
        // default instead of extending it.
        out.clear();
        for (const auto& e : *j) {
            if (!e.is_string()) return error(std::string(key) + " must be a list of strings");
            out.push_back(e.get<std::string>());
        }
    }
}

namespace {
// N comes from the array passed in. A failure may leave out half filled, so callers read into a
// local and copy on success.
template <int N>
bool read_floats(const json& j, float (&out)[N]) {
    if (!j.is_array() || j.size() != N) return false;
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}
}  // namespace

void fields::value(const char* key, glm::vec2& out) {
    if (const json* j = take(key)) {
        float v[2];
        if (read_floats(*j, v)) out = {v[0], v[1]};
        else error(std::string(key) + " must be a list of 2 numbers");
    }
}
void fields::value(const char* key, glm::vec3& out) {
    if (const json* j = take(key)) {
        float v[3];
        if (read_floats(*j, v)) out = {v[0], v[1], v[2]};
        else error(std::string(key) + " must be a list of 3 numbers");
    }
}
void fields::value(const char* key, glm::vec4& out) {
    if (const json* j = take(key)) {
        float v[4];
        if (read_floats(*j, v)) out = {v[0], v[1], v[2], v[3]};
        else error(std::string(key) + " must be a list of 4 numbers");
    }
}

void fields::resource_text(const char* key, std::string& out) {
    std::string name;
    if (!has(key)) {
        m_used.insert(key);
        return;
    }
    value(key, name);
    // Also reached after a wrong type, which value has already reported, so no second message
    // follows.
    if (name.empty()) return;
    auto text = services().resources.read_text(name);
    if (!text) error(std::string(key) + ": resource '" + name + "' not found");
    else out = *text;
}

void fields::node_ref(const char* key, node*& out, bool required) {
    const json* j = take(key);
    // An explicit null counts as left out. When not required, out keeps its value, but a reference
    // that is present and does not resolve is still an error and sets out to null.
    if (!j || j->is_null()) {
        if (required) error(std::string(key) + " is required");
        return;
    }
    if (!j->is_string()) return error(std::string(key) + " must be a reference string");
    std::string why;
    out = m_refs.resolve(j->get<std::string>(), why);
    if (!out) error(std::string(key) + ": " + why);
}

void fields::node_refs(const char* key, std::vector<node*>& out) {
    const json* j = take(key);
    if (!j) return;
    if (!j->is_array()) return error(std::string(key) + " must be a list of references");
    out.clear();
    for (const auto& e : *j) {
        if (!e.is_string()) return error(std::string(key) + " must be a list of references");
        std::string why;
        node* n = m_refs.resolve(e.get<std::string>(), why);
        // A dangling reference is reported and skipped, so the rest are still checked and the
        // result can be shorter than the authored list.
        if (!n) error(std::string(key) + ": " + why);
        else out.push_back(n);
    }
}

void fields::finish() {
    // Only objects have keys; calling key() on another kind's iterator would throw.
    if (!m_json.is_object()) return;
    for (auto it = m_json.begin(); it != m_json.end(); ++it)
        if (!m_used.count(it.key())) error("unknown field '" + it.key() + "'");
}

}  // namespace lumetta
