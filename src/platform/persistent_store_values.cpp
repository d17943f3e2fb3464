// The store's reads and writes by key, the same in every build: reads go through `lookup` (the
// unsaved writes first, then the build's own storage), writes wait in the pending map for save().
// Each build supplies only `lookup`, `open` and `save`.
#include "platform/persistent_store.h"

namespace lumetta {

std::string persistent_store::get_string(const std::string& key, const std::string& fallback) const {
    std::optional<stored_value> v = lookup(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return fallback;
}

int persistent_store::get_int(const std::string& key, int fallback) const {
    std::optional<stored_value> v = lookup(key);
    if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
    return fallback;
}

bool persistent_store::has_key(const std::string& key) const { return lookup(key).has_value(); }

void persistent_store::set_string(const std::string& key, const std::string& value_text) {
    m_pending.insert_or_assign(key, stored_value(value_text));
}

void persistent_store::set_int(const std::string& key, int number) { m_pending.insert_or_assign(key, stored_value(number)); }

void persistent_store::delete_key(const std::string& key) { m_pending.insert_or_assign(key, std::nullopt); }

}  // namespace lumetta
