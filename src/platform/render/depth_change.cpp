/*
 * Compares two depth read-backs of one atlas rectangle and boils the differences down to a depth
 * range per block, which later queries test instead of single texels. build() must run before
 * any(), which reads the rectangle, grid size and blocks it stored. The caller's test decides
 * whether a range matters; the code here only picks the blocks to ask about.
 */
#include "platform/render/depth_change.h"

#include <algorithm>

namespace lumetta {

void depth_change::build(const glm::ivec4& rect, const std::uint32_t* before, int before_stride,
                         const std::uint32_t* after, int after_stride) {
    texels = rect;
    const int w = std::max(rect.z - rect.x, 0), h = std::max(rect.w - rect.y, 0);
    // Rounded up so a partial block at the edge counts: 20 texels give (20 + 7) / 8 = 3 blocks,
    // the last 4 texels wide.
    cols = (w + block_texels - 1) / block_texels;
    rows = (h + block_texels - 1) / block_texels;
    blocks.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), glm::vec2(1.0f, 0.0f));
    constexpr double scale = 1.0 / 4294967295.0;
    // A millionth either way: the sampler reads the 24-bit texel, the read-back widened it to 32 bits.
    constexpr float slack = 1e-6f;
    // The slack also keeps lo below hi, so a changed block cannot pass for an untouched one, whose
    // x > y.
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* a = before + static_cast<std::ptrdiff_t>(y) * before_stride;
        const std::uint32_t* b = after + static_cast<std::ptrdiff_t>(y) * after_stride;
        glm::vec2* row = blocks.data() + static_cast<std::size_t>(y / block_texels) * static_cast<std::size_t>(cols);
        for (int x = 0; x < w; ++x) {
            if (a[x] == b[x]) continue;
            const float lo = static_cast<float>(std::min(a[x], b[x]) * scale) - slack;
            const float hi = static_cast<float>(std::max(a[x], b[x]) * scale) + slack;
            glm::vec2& blk = row[x / block_texels];
            if (blk.x > blk.y) blk = glm::vec2(lo, hi);
            else blk = glm::vec2(std::min(blk.x, lo), std::max(blk.y, hi));
        }
    }
}

bool depth_change::any(const glm::ivec4& at, const block_test& may_change) const {
    const int x0 = std::max(at.x, texels.x) - texels.x, y0 = std::max(at.y, texels.y) - texels.y;
    const int x1 = std::min(at.z, texels.z) - texels.x, y1 = std::min(at.w, texels.w) - texels.y;
    if (x1 <= x0 || y1 <= y0) return false;
    // Last block taken from the last included texel: with texels.x = 100, `at` from 110 to 117
    // gives x0 = 10, x1 = 17, so blocks 1 and 2.
    for (int by = y0 / block_texels; by <= (y1 - 1) / block_texels && by < rows; ++by)
        for (int bx = x0 / block_texels; bx <= (x1 - 1) / block_texels && bx < cols; ++bx) {
            const glm::vec2 b = blocks[static_cast<std::size_t>(by) * static_cast<std::size_t>(cols) + bx];
            if (b.x > b.y) continue;
            // The whole block, back in atlas texels and cut at the rectangle's end, even where
            // `at` covers only part of it.
            const glm::ivec4 own(texels.x + bx * block_texels, texels.y + by * block_texels,
                                 std::min(texels.x + (bx + 1) * block_texels, texels.z),
                                 std::min(texels.y + (by + 1) * block_texels, texels.w));
            if (may_change(own, b)) return true;
        }
    return false;
}

bool any_change(const std::vector<depth_change>& changes, const glm::ivec4& at, const depth_change::block_test& may_change) {
    return std::any_of(changes.begin(), changes.end(), [&](const depth_change& c) { return c.any(at, may_change); });
}

}  // namespace lumetta
