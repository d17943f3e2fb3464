// The store's keys that belong to the studio itself, and the one rule that keeps a user's save
// names away from them: the exact names below plus everything under the reserved prefix.
#pragma once

#include <string>
#include <string_view>

namespace lumetta::store_keys {

inline constexpr const char* save_list = "list";
inline constexpr const char* consent = "policy";
inline constexpr const char* autosave = "temp_101";
// Every key the studio adds from now on lives below this prefix, so no typed name can reach it.
inline constexpr const char* reserved_prefix = "lumetta/";
// An autosave that failed its check at start, kept before anything can overwrite it.
inline constexpr const char* recovery = "lumetta/recovery";
inline constexpr const char* pose_list = "lumetta/poses";

// The key of one user pose.
std::string pose(std::string_view name);

// True for the studio's own keys: a name the user types may never be one of them.
bool is_reserved(std::string_view key);

}  // namespace lumetta::store_keys
