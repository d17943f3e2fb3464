// Where a shadow map's update changed its depths, and between which depths. A texel's compare
// (reference <= stored) gives another answer only for references between what it held and what
// it holds: when a figure breathes, the texels inside its outline move by millimetres and no
// floor far behind them compares otherwise, so only the outline's texels (and those where the
// figure stands close to a receiver) can change a receiver's shadow.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

namespace lumetta {

struct depth_change {
    static constexpr int block_texels = 8;
    glm::ivec4 texels{0};  // atlas texels compared, x0 y0 x1 y1 (ends excluded)
    int cols = 0, rows = 0;
    // Per block of block_texels square texels, row by row from texels' corner: the lowest and
    // highest depth a changed texel held before or holds now (x > y: none changed).
    std::vector<glm::vec2> blocks;

    // Builds the blocks of `rect` from its depths before and after (GL's unsigned normalised
    // 32-bit depth read back), each from its rect's first texel, rows `stride` texels apart.
    void build(const glm::ivec4& rect, const std::uint32_t* before, int before_stride, const std::uint32_t* after,
               int after_stride);
    // Whether `may_change(block's texels, its lowest and highest depth)` holds for a block with
    // changes that meets the texels `at` (texels outside the compared rectangle did not change).
    using block_test = std::function<bool(const glm::ivec4& texels, glm::vec2 depths)>;
    bool any(const glm::ivec4& at, const block_test& may_change) const;
};

// The same over several rectangles of one view.
bool any_change(const std::vector<depth_change>& changes, const glm::ivec4& at, const depth_change::block_test& may_change);

}  // namespace lumetta
