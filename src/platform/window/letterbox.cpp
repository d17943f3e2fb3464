#include "platform/window/letterbox.h"

#include <algorithm>
#include <cmath>

namespace lumetta {

glm::ivec4 letterbox(glm::ivec2 src, glm::ivec2 dst) {
    if (src.x <= 0 || src.y <= 0 || dst.x <= 0 || dst.y <= 0) return {0, 0, 0, 0};
    // Compare aspects in integers so that equal aspects give the whole area exactly.
    const long long lhs = static_cast<long long>(src.x) * dst.y, rhs = static_cast<long long>(dst.x) * src.y;
    int w = dst.x, h = dst.y;
    if (lhs > rhs) h = std::max(1, static_cast<int>(std::lround(static_cast<double>(dst.x) * src.y / src.x)));
    else if (lhs < rhs) w = std::max(1, static_cast<int>(std::lround(static_cast<double>(dst.y) * src.x / src.y)));
    return {(dst.x - w) / 2, (dst.y - h) / 2, w, h};
}

}  // namespace lumetta
