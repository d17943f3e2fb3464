// The GLSL that specialises the lit shader to one light set: one shade_light call per light with
// its type and shadow mode as literals, and the per-light values the fragment stage reads handed
// over as flat inputs that the vertex stage fills from scene_block, in as many rows as it is given.
// On llvmpipe a uniform component costs ~20 instructions for every 8 pixels that read it, a flat
// input next to nothing a pixel but three coefficients of memory for every triangle binned, which
// is why the renderer gives it no rows by default. Values that do not fit are read from the block,
// so a light set of any size builds; and since only where each value comes from is fixed, not the
// value, the lights can move and change every frame without a new program.
#pragma once

#include <string>
#include <vector>

namespace lumetta {

struct lit_light_kind {
    int type = 0;  // gpu_light's direction_type.w: 0 spot, 1 directional, 2 point
    int mode = 0;  // 0 unshadowed, 1 hard, 2 soft
};

struct lit_variant_source {
    std::string vertex;    // ends the vertex stage: its flat outputs and forward_lights()
    std::string fragment;  // ends the fragment stage: its flat inputs and shade_lights()
    bool any_soft = false;
    int forwarded_rows = 0;  // flat vec4 varyings added
};

// `free_rows`: the vec4 varyings left for the lights (0: every value from the block).
lit_variant_source make_lit_variant_source(const std::vector<lit_light_kind>& lights, int free_rows);

}  // namespace lumetta
