// The script line `read PATH`: what the control at PATH shows, as one line of text, so a script or a
// test can check the screen against the scene. It reads what is drawn, not the scene behind it.
#pragma once

#include <string>

namespace lumetta {

class studio_app;
class node;

// The line for a shown control, by the first kind the node (then its shown descendants) holds:
//   slider VALUE | READOUT   (the readout part only where the slider has one)
//   toggle on|off
//   list ROW | ROW | ...     (a list container's shown rows, top first, each by its first label)
//   label TEXT
//   color R,G,B,A            (a swatch)
// Empty when the node holds none of them.
std::string describe_control(const node& control);

// The control is found as `press` finds it, but a panel covering it does not matter; false with the
// reason when no such control is shown or it holds nothing to read.
bool read_control(studio_app& app, const std::string& path, std::string& line, std::string& error);

}  // namespace lumetta
