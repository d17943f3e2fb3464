/*
 * Keeps named poses in a key-value store as bar-terminated text. An index string holds the names
 * in order, and each pose has its own key; saving and removing update both and then flush the
 * store once. Reading is strict: a record that does not parse rejects the whole text, so a caller
 * gets a full pose or nothing.
 */
#include "character/pose_library.h"

#include <algorithm>
#include <cmath>

#include "core/store_keys.h"
#include "core/text_forms.h"
#include "platform/persistent_store.h"

namespace lumetta {

namespace {
// A field counts once its bar is found, so text after the last bar is dropped: "a|b|" gives a and
// b, while "a|b" gives just a.
std::vector<std::string> split_bars(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        out.push_back(text.substr(start, bar - start));
    return out;
}

// An index past the end gives nothing, as do NaN and infinity, so callers can ask for fields
// without checking the length first.
std::optional<float> number(const std::vector<std::string>& f, std::size_t i) {
    if (i >= f.size()) return std::nullopt;
    const auto v = parse_float(f[i]);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}
}  // namespace

std::vector<std::string> pose_library::names() const {
    std::vector<std::string> out;
    for (auto& n : split_bars(m_store.get_string(store_keys::pose_list)))
        if (!n.empty()) out.push_back(std::move(n));
    return out;
}

// Sets the string without flushing it; save() and remove() call the store's save() afterwards.
bool pose_library::write_names(const std::vector<std::string>& names) {
    std::string list;
    for (const auto& n : names) list += n + "|";
    m_store.set_string(store_keys::pose_list, list);
    return true;
}

bool pose_library::save(const std::string& name, const pose_state& pose, std::string& error) {
    if (name.empty()) {
        error = "a pose needs a name";
        return false;
    }
    if (name.find('|') != std::string::npos) {
        error = "the name '" + name + "' contains '|', which the pose list cannot hold";
        return false;
    }
    auto list = names();
    // Saving under a known name replaces the pose but keeps its place in the list.
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    write_names(list);
    m_store.set_string(store_keys::pose(name), to_text(pose));
    if (!m_store.save()) {
        error = "the store could not write the pose to permanent storage";
        return false;
    }
    return true;
}

std::optional<pose_state> pose_library::load(const std::string& name) const {
    const std::string key = store_keys::pose(name);
    // The key check separates a name never saved from a pose with nothing set, whose stored text
    // is empty and reads back as an empty pose.
    if (!m_store.has_key(key)) return std::nullopt;
    return from_text(m_store.get_string(key));
}

bool pose_library::remove(const std::string& name) {
    auto list = names();
    const auto it = std::find(list.begin(), list.end(), name);
    // An unknown name returns false before anything is changed; false can also come from the final
    // store write.
    if (it == list.end()) return false;
    list.erase(it);
    write_names(list);
    m_store.delete_key(store_keys::pose(name));
    return m_store.save();
}

std::string pose_library::to_text(const pose_state& pose) {
    std::string out;
    for (const auto& [name, e] : pose.joints)
        out += "joint|" + name + "|" + format_float(e.x) + "|" + format_float(e.y) + "|" + format_float(e.z) + "|";
    for (int side = 0; side < 2; ++side) {
        // Hands without curls are left out, as is a zero hips offset below, and from_text then
        // leaves those at their defaults.
        if (!pose.hands[side]) continue;
        out += "hand|" + std::to_string(side) + "|";
        for (float c : *pose.hands[side]) out += format_float(c) + "|";
    }
    if (pose.hips_offset != glm::vec3(0.0f)) {
        const glm::vec3& o = pose.hips_offset;
        out += "hips|" + format_float(o.x) + "|" + format_float(o.y) + "|" + format_float(o.z) + "|";
    }
    return out;
}

std::optional<pose_state> pose_library::from_text(const std::string& text) {
    const auto f = split_bars(text);
    pose_state out;
    // The loop has no step of its own: each branch advances by its record's length, 5 for a joint,
    // 7 for a hand, 4 for the hips.
    for (std::size_t i = 0; i < f.size();) {
        // The length is checked here because f[i + 1] is read directly; the hips branch relies on
        // number() for that instead.
        if (f[i] == "joint" && i + 4 < f.size()) {
            const auto x = number(f, i + 2), y = number(f, i + 3), z = number(f, i + 4);
            if (!x || !y || !z || f[i + 1].empty()) return std::nullopt;
            // If a joint appears twice, the later record wins.
            out.joints[f[i + 1]] = {*x, *y, *z};
            i += 5;
        } else if (f[i] == "hand" && i + 6 < f.size() && (f[i + 1] == "0" || f[i + 1] == "1")) {
            finger_curls c{};
            for (std::size_t k = 0; k < 5; ++k) {
                const auto v = number(f, i + 2 + k);
                if (!v) return std::nullopt;
                c[k] = *v;
            }
            out.hands[f[i + 1] == "0" ? 0 : 1] = c;
            i += 7;
        } else if (f[i] == "hips") {
            const auto x = number(f, i + 1), y = number(f, i + 2), z = number(f, i + 3);
            if (!x || !y || !z) return std::nullopt;
            out.hips_offset = {*x, *y, *z};
            i += 4;
        } else {
            // Reached by an unknown tag, a bad hand side, or a joint or hand record cut short.
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace lumetta
