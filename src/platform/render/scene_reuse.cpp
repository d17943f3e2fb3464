/*
 * Works out which pixels of a kept picture must be drawn again. A box in the world becomes a pixel
 * rectangle, rectangles and differences between two skip layouts become marks on a grid of cells,
 * and the marks are read back as a pixel count or a list of rectangles that don't overlap.
 * Rectangles hold their first corner in x, y and their exclusive end in z, w. reset comes before
 * the rest, since it sizes the grid they index and clears the marks, which otherwise add up.
 */
#include "platform/render/scene_reuse.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace lumetta {

// Errs towards too large: a box that can't be projected gives the whole viewport, while an empty
// or off-screen one gives a zero rectangle.
glm::ivec4 screen_rect_of(const aabb& box, const glm::mat4& view_proj, glm::ivec2 viewport, int margin_px) {
    const glm::ivec4 whole(0, 0, viewport.x, viewport.y);
    if (box.empty()) return glm::ivec4(0);
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 c = view_proj * glm::vec4(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                                                  i & 4 ? box.max.z : box.min.z, 1.0f);
        // A corner at or behind the eye: the clipped triangles may reach anywhere.
        if (!(c.w > 1e-5f) || !std::isfinite(c.x + c.y)) return whole;
        lo = glm::min(lo, glm::vec2(c) / c.w);
        hi = glm::max(hi, glm::vec2(c) / c.w);
    }
    // Pixel centres inside the triangles lie inside the corners' hull; the margin takes rounding.
    const glm::vec2 vp(viewport);
    // The clamp keeps the casts to int in range, yet leaves far-off boxes outside the viewport. At
    // width 800 and margin 2, x from -0.5 to 0.25 gives pixels 198 to 502.
    const glm::vec2 from = glm::floor((glm::clamp(lo, -2.0f, 2.0f) * 0.5f + 0.5f) * vp) - static_cast<float>(margin_px);
    const glm::vec2 to = glm::ceil((glm::clamp(hi, -2.0f, 2.0f) * 0.5f + 0.5f) * vp) + static_cast<float>(margin_px);
    glm::ivec4 r(std::max(0, static_cast<int>(from.x)), std::max(0, static_cast<int>(from.y)),
                 std::min(viewport.x, static_cast<int>(to.x)), std::min(viewport.y, static_cast<int>(to.y)));
    if (r.z <= r.x || r.w <= r.y) return glm::ivec4(0);
    return r;
}

void dirty_cells::reset(glm::ivec2 size) {
    m_size = size;
    // Rounded up, so a partial cell covers the edge: with 16-pixel cells, a width of 100 takes 7
    // columns, the last 4 pixels wide.
    m_cols = (size.x + cell_px - 1) / cell_px;
    m_rows = (size.y + cell_px - 1) / cell_px;
    m_marked.assign(static_cast<std::size_t>(m_cols) * static_cast<std::size_t>(m_rows), 0);
}

void dirty_cells::add(const glm::ivec4& px) {
    const int x0 = std::max(0, px.x / cell_px), y0 = std::max(0, px.y / cell_px);
    const int x1 = std::min(m_cols, (px.z + cell_px - 1) / cell_px), y1 = std::min(m_rows, (px.w + cell_px - 1) / cell_px);
    // Without this test the outward rounding would mark a cell for a rectangle of no width that
    // lies inside it.
    if (px.z <= px.x || px.w <= px.y) return;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m_marked[static_cast<std::size_t>(y * m_cols + x)] = 1;
}

// Masks of rectangles that share a cell are ORed together.
void dirty_cells::fill(std::vector<std::uint32_t>& into, const skip_rect* layout, std::size_t count) const {
    into.assign(m_marked.size(), 0);
    for (const skip_rect& r : std::span(layout, count)) {
        // A rectangle's corners sit on cells of the tiles it was cut in, or at the picture's edge.
        const int x0 = std::max(0, r.px.x / cell_px), y0 = std::max(0, r.px.y / cell_px);
        const int x1 = std::min(m_cols, (r.px.z + cell_px - 1) / cell_px);
        const int y1 = std::min(m_rows, (r.px.w + cell_px - 1) / cell_px);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) into[static_cast<std::size_t>(y * m_cols + x)] |= r.skip;
    }
}

void dirty_cells::add_difference(const skip_rect* a, std::size_t a_count, const skip_rect* b, std::size_t b_count) {
    fill(m_a, a, a_count);
    fill(m_b, b, b_count);
    // A cell is marked where the masks differ; one without a rectangle in a layout is drawn whole
    // with every look-up there (mask 0), the same as a rectangle that skips nothing.
    for (std::size_t i = 0; i < m_marked.size(); ++i)
        if (m_a[i] != m_b[i]) m_marked[i] = 1;
}

// Edge cells count only their part inside the picture.
long long dirty_cells::pixels() const {
    long long n = 0;
    for (int y = 0; y < m_rows; ++y)
        for (int x = 0; x < m_cols; ++x)
            if (m_marked[static_cast<std::size_t>(y * m_cols + x)])
                n += static_cast<long long>(std::min(cell_px, m_size.x - x * cell_px)) *
                     std::min(cell_px, m_size.y - y * cell_px);
    return n;
}

// Joins marked neighbours of a row into runs, then stretches a run downwards while the next row
// has one with the same x range. `below` holds the rectangles still open at the row above.
void dirty_cells::rects(std::vector<glm::ivec4>& out) const {
    out.clear();
    std::vector<glm::ivec4> below, row, grown;
    for (int y = 0; y < m_rows; ++y) {
        row.clear();
        const int py0 = y * cell_px, py1 = std::min(py0 + cell_px, m_size.y);
        for (int x = 0; x < m_cols; ++x) {
            if (!m_marked[static_cast<std::size_t>(y * m_cols + x)]) continue;
            const int px0 = x * cell_px, px1 = std::min(px0 + cell_px, m_size.x);
            if (!row.empty() && row.back().z == px0) row.back().z = px1;
            else row.push_back({px0, py0, px1, py1});
        }
        grown.clear();
        for (const glm::ivec4& r : row) {
            auto same = std::find_if(below.begin(), below.end(),
                                     [&](const glm::ivec4& b) { return b.z >= 0 && b.x == r.x && b.z == r.z; });
            if (same != below.end()) {
                grown.push_back({same->x, same->y, same->z, r.w});
                // Set after the copy, so the loop below doesn't also output the rectangle that
                // just grew.
                same->z = -1;  // taken
            } else {
                grown.push_back(r);
            }
        }
        for (const glm::ivec4& b : below)
            if (b.z >= 0) out.push_back(b);
        std::swap(below, grown);
    }
    // Rectangles that reach the last row have no later row to close them.
    for (const glm::ivec4& b : below) out.push_back(b);
}

}  // namespace lumetta
