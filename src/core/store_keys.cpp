/*
 * Builds a pose's key under the reserved prefix, so is_reserved, which compares exactly by letter
 * case, covers it too.
 */
#include "core/store_keys.h"

namespace lumetta::store_keys {

std::string pose(std::string_view name) {
    std::string key(reserved_prefix);
    key += "pose/";
    key += name;
    return key;
}

bool is_reserved(std::string_view key) {
    return key == save_list || key == consent || key == autosave || key.starts_with(reserved_prefix);
}

}  // namespace lumetta::store_keys
