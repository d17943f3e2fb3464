// The script lines that act on the UI as a user would: press, toggle, slide, tap, drag, key, type.
// They go through the studio's UI event system, the same dispatch as real input.
#pragma once

#include <string>

namespace lumetta {

class node;
class studio_app;
class ui_event_system;

// Runs `command` with its arguments `rest`. handled is false for a command this file does not
// know (the caller reports it); when handled, false means the line could not be performed, with
// the reason in error.
bool run_ui_action(studio_app& app, const std::string& command, const std::string& rest,
                   std::string& error, bool& handled);

// A control path resolved below the shown panels, top-most first, or from the UI root; null with
// the reason (unknown, hidden) in error.
node* resolve_control_path(const ui_event_system& events, const std::string& path, std::string& error);

}  // namespace lumetta
