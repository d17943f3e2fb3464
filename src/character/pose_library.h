// The user's own poses in the store: each under "lumetta/pose/<name>" as a line of text, their
// names in saving order under "lumetta/poses" ("a|b|"). A pose names its joints, so it applies to
// any model that has joints of those names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "character/pose_state.h"

namespace lumetta {

class persistent_store;

class pose_library {
public:
    explicit pose_library(persistent_store& store) : m_store(store) {}

    std::vector<std::string> names() const;
    // False with a reason: an empty name, a name with "|", a store that cannot write.
    bool save(const std::string& name, const pose_state& pose, std::string& error);
    // Nothing for a name never saved or a text that does not read as a pose.
    std::optional<pose_state> load(const std::string& name) const;
    bool remove(const std::string& name);

    // The stored text of a pose and back ("joint|NAME|x|y|z|", "hand|SIDE|5 curls|", "hips|x|y|z|").
    static std::string to_text(const pose_state& pose);
    static std::optional<pose_state> from_text(const std::string& text);

private:
    bool write_names(const std::vector<std::string>& names);
    persistent_store& m_store;
};

}  // namespace lumetta
