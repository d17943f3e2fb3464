/*
 * Fits a picture into a drawable with its aspect kept, and converts points between the pointer's
 * coordinates and the picture's pixels. Both conversions use the same centred rectangle, so they
 * undo each other up to rounding.
 */
#include "platform/window/letterbox.h"

#include <algorithm>
#include <cmath>

namespace lumetta {

glm::ivec4 letterbox(glm::ivec2 src, glm::ivec2 dst) {
    // The all-zero rectangle is the signal for "no picture" that both conversions test.
    if (src.x <= 0 || src.y <= 0 || dst.x <= 0 || dst.y <= 0) return {0, 0, 0, 0};
    // Compare aspects in integers so that equal aspects give the whole area exactly.
    const long long lhs = static_cast<long long>(src.x) * dst.y, rhs = static_cast<long long>(dst.x) * src.y;
    int w = dst.x, h = dst.y;
    // 1600x900 into 800x600 compares 960000 with 720000, so the height shrinks to 450 and the
    // result is {0, 75, 800, 450}. At least one pixel stays, however thin the picture.
    if (lhs > rhs) h = std::max(1, static_cast<int>(std::lround(static_cast<double>(dst.x) * src.y / src.x)));
    else if (lhs < rhs) w = std::max(1, static_cast<int>(std::lround(static_cast<double>(dst.y) * src.x / src.y)));
    return {(dst.x - w) / 2, (dst.y - h) / 2, w, h};
}

std::optional<glm::vec2> letterboxed_view::to_picture(glm::vec2 p) const {
    if (points.x <= 0.0f || points.y <= 0.0f) return std::nullopt;
    const glm::ivec4 rect = letterbox(src, drawable);
    if (rect.z <= 0 || rect.w <= 0) return std::nullopt;
    // Pointer points to drawable pixels, flipped to a bottom-left origin.
    const float dx = p.x * static_cast<float>(drawable.x) / points.x;
    const float dy = static_cast<float>(drawable.y) - p.y * static_cast<float>(drawable.y) / points.y;
    const float u = (dx - rect.x) / rect.z, v = (dy - rect.y) / rect.w;
    // In that example with 400x300 points, y = 20 gives dy = 560 and v above 1: a bar.
    if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) return std::nullopt;
    return glm::vec2(u * src.x, v * src.y);
}

glm::vec2 letterboxed_view::to_pointer(glm::vec2 picture) const {
    const glm::ivec4 rect = letterbox(src, drawable);
    // Returning here also keeps zero sizes out of the divisions below.
    if (rect.z <= 0 || rect.w <= 0) return glm::vec2(0.0f);
    const float dx = rect.x + picture.x / src.x * rect.z, dy = rect.y + picture.y / src.y * rect.w;
    return {dx * points.x / drawable.x, (static_cast<float>(drawable.y) - dy) * points.y / drawable.y};
}

}  // namespace lumetta
