// The studio without a window: builds it, runs start-up, then the script (if any).
#pragma once

#include "app/command_line.h"

namespace lumetta {

int run_headless(const command_line& cl);

}  // namespace lumetta
