// The script lines that act on the UI as a user would: press, toggle, slide, tap, drag, key, type.
// They go through the studio's UI event system, the same dispatch as real input.
#pragma once

#include <string>

namespace lumetta {

class studio_app;

// Runs `command` with its arguments `rest`. handled is false for a command this file does not
// know (the caller reports it); when handled, false means the line could not be performed, with
// the reason in error.
bool run_ui_action(studio_app& app, const std::string& command, const std::string& rest,
                   std::string& error, bool& handled);

}  // namespace lumetta
