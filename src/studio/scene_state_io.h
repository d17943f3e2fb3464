// Reading the staged scene into a scene_state and writing one back onto the same nodes. Only the
// sections that differ are written, so an undone light tweak never replays the pose or reshows
// the backdrop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "studio/scene_state.h"

namespace lumetta {

class node;
class sys;

// A section another part of the studio adds to the state: how to read it and how to write it back.
struct state_part {
    std::string name;
    std::function<part_value()> capture;
    std::function<void(const part_value&)> restore;
};

scene_state capture_scene(const sys& hub, const std::vector<state_part>& parts);

// Writes `target` over a scene that is now `current`. Lights the target lacks go below `park`
// (hidden, alive); lights it holds come back from there, in the target's order.
void restore_scene(sys& hub, const scene_state& target, const scene_state& current, node& park,
                   const std::vector<state_part>& parts);

}  // namespace lumetta
