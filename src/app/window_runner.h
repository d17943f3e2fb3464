// The studio in a desktop window: SDL2 events become the interface's pointer, key and text input,
// the studio runs in real time, and every frame is drawn and scaled to the window.
#pragma once

#include "app/command_line.h"

namespace lumetta {

// Exit status: 0 after the user closed the window or the studio quit; 1 when it could not start.
int run_window(const command_line& cl);

}  // namespace lumetta
