// Walks the fields of a scene record section by section, as persistence/scene_record_layout.h
// describes them. Run once to check every field without touching the scene, then again to apply
// it, so a bad record changes nothing.
#pragma once

#include <string>
#include <vector>

namespace lumetta {

class sys;
class ui_save;

// False with error naming the field index and what was expected. With apply false nothing in
// the scene changes. lights_left_out, when given, counts the lights past the set's cap.
bool walk_scene_record(const std::vector<std::string>& fields, sys& hub, ui_save& panel, bool apply,
                       std::string& error, int* lights_left_out = nullptr);

}  // namespace lumetta
