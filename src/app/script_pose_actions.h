// Script lines of free posing: pose on|off, joint NAME, turn NAME X Y Z, reach EFFECTOR X Y Z,
// hand left|right PRESET, mirror left-to-right|right-to-left|flip, read-joint NAME.
#pragma once

#include <ostream>
#include <string>

namespace lumetta {

class studio_app;

// handled is false when the command is none of these; a line asking for a joint the current
// model lacks fails like any other line.
bool run_pose_action(studio_app& app, const std::string& command, const std::string& rest, std::ostream& out,
                     std::string& error, bool& handled);

}  // namespace lumetta
