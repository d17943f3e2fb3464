// Lays a panel's scrolling lists out at once. A panel shown by a tap must take the next tap on its
// rows where they are drawn, not where they stood before the next frame's layout pass.
#pragma once

namespace lumetta {

class node;

void lay_out_lists_now(node& panel);

}  // namespace lumetta
