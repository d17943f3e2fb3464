#include "platform/render/shadow_free_tiles.h"

#include <algorithm>
#include <cmath>

namespace lumetta {

namespace {

constexpr float depth_slope_reach = 0.011f;  // the shader's receiver-plane correction stays below 0.01

glm::vec3 corner(const aabb& b, int i) {
    return {i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
}

aabb widened(const aabb& b, float by) {
    aabb out = b;
    out.min -= glm::vec3(by);
    out.max += glm::vec3(by);
    return out;
}

aabb intersection(const aabb& a, const aabb& b) {
    aabb out;
    out.min = glm::max(a.min, b.min);
    out.max = glm::min(a.max, b.max);
    if (out.min.x > out.max.x || out.min.y > out.max.y || out.min.z > out.max.z) return aabb{};
    return out;
}

bool overlaps(const glm::vec4& a, const glm::vec4& b) {
    return a.x <= b.z && b.x <= a.z && a.y <= b.w && b.y <= a.w;
}

// The part of segment a-b inside the slab lo <= p[k] <= hi, added to `box`.
void add_clipped(const glm::vec3& a, const glm::vec3& b, int k, float lo, float hi, aabb& box) {
    float t0 = 0.0f, t1 = 1.0f;
    const float d = b[k] - a[k];
    if (std::abs(d) < 1e-12f) {
        if (a[k] < lo || a[k] > hi) return;
    } else {
        float ta = (lo - a[k]) / d, tb = (hi - a[k]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return;
    }
    box.add(a + (b - a) * t0);
    box.add(a + (b - a) * t1);
}

// The box of what a pyramid's part between two rectangles (four near corners, four far ones, in
// order around) holds inside the slab lo <= p[k] <= hi: its twelve edges clipped to the slab.
aabb pyramid_in_slab(const glm::vec3 (&near)[4], const glm::vec3 (&far)[4], int k, float lo, float hi) {
    aabb box;
    for (int i = 0; i < 4; ++i) {
        add_clipped(near[i], far[i], k, lo, hi, box);
        add_clipped(near[i], near[(i + 1) % 4], k, lo, hi, box);
        add_clipped(far[i], far[(i + 1) % 4], k, lo, hi, box);
    }
    return box;
}

bool unproject(const glm::mat4& inv, const glm::vec3& p, glm::vec3& out) {
    const glm::vec4 w = inv * glm::vec4(p, 1.0f);
    if (!(std::abs(w.w) > 1e-12f)) return false;
    out = glm::vec3(w) / w.w;
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

}  // namespace

int plane_axis_of(const aabb& b) {
    if (b.empty()) return -1;
    const glm::vec3 size = b.max - b.min;
    const float longest = std::max({size.x, size.y, size.z});
    if (!(longest > 0.0f)) return -1;
    for (int k = 0; k < 3; ++k)
        if (size[k] <= 1e-4f * longest) return k;
    return -1;
}

void shadow_free_tiles::begin(const std::vector<shadow_reach_light>& lights,
                              const std::vector<shadow_reach_caster>& casters) {
    m_lights.clear();
    for (const shadow_reach_light& l : lights) {
        light_data d;
        d.l = l;
        d.world_from_atlas = glm::inverse(l.atlas_from_world);
        if (l.ortho) {
            glm::vec3 a, b;  // the map's nearest and farthest depth on its axis
            d.towards_light_known = unproject(d.world_from_atlas, {0.5f, 0.5f, 0.0f}, a) &&
                                    unproject(d.world_from_atlas, {0.5f, 0.5f, 1.0f}, b);
            d.towards_light = a - b;
        }
        for (const shadow_reach_caster& c : casters) {
            if (c.bounds.empty()) continue;
            projected p;
            p.near_depth = std::numeric_limits<float>::max();
            glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
            for (int i = 0; i < 8; ++i) {
                const glm::vec4 q = l.atlas_from_world * glm::vec4(corner(c.bounds, i), 1.0f);
                if (!(q.w > 1e-6f)) {
                    p.everywhere = true;
                    break;
                }
                lo = glm::min(lo, glm::vec2(q) / q.w);
                hi = glm::max(hi, glm::vec2(q) / q.w);
                p.near_depth = std::min(p.near_depth, q.z / q.w);
            }
            if (p.everywhere) {
                p.uv = l.rect;
                p.near_depth = -std::numeric_limits<float>::max();
            } else {
                // The map holds only what falls inside the light's tile.
                p.uv = glm::vec4(glm::max(lo, glm::vec2(l.rect.x, l.rect.y)) - l.atlas_texel,
                                 glm::min(hi, glm::vec2(l.rect.z, l.rect.w)) + l.atlas_texel);
                if (p.uv.x > p.uv.z || p.uv.y > p.uv.w) continue;
            }
            d.solid.push_back(p);
            const glm::vec3 size = c.bounds.max - c.bounds.min;
            const float longest = std::max({size.x, size.y, size.z});
            int axis = -1;
            for (int k = 0; k < 3 && axis < 0; ++k)
                if (size[k] < 0.02f * longest) axis = k;
            d.bounds.push_back(c.bounds);
            d.flat_axis.push_back(axis);
        }
        m_lights.push_back(std::move(d));
    }
}

bool shadow_free_tiles::may_darken(const light_data& d, const aabb& whole, int k) const {
    const shadow_reach_light& l = d.l;
    aabb r = whole;
    if (l.cube_face >= 0) {
        // A point reads the face of its major axis only (as seen from the light): the receiver's
        // part that can, where its distance along the face's axis is at least the least it can
        // have across.
        const int a = l.cube_face / 2;
        float across = 0.0f;
        for (int j = 0; j < 3; ++j)
            if (j != a) across = std::max(across, std::max({r.min[j] - l.position[j], l.position[j] - r.max[j], 0.0f}));
        if (l.cube_face % 2 == 0) r.min[a] = std::max(r.min[a], l.position[a] + across);
        else r.max[a] = std::min(r.max[a], l.position[a] - across);
        if (r.min[a] > r.max[a]) return false;
    }
    // The normal offset (at most two texels), the bilinear taps' texel and the soft disc, in world
    // units at the receiver's farthest distance from the light.
    float texel_world = l.texel_scale;
    if (!l.ortho) {
        float far_m = 0.0f;
        for (int i = 0; i < 8; ++i) far_m = std::max(far_m, glm::length(corner(r, i) - l.position));
        texel_world *= far_m;
    }
    const float reach_texels = l.soft_radius_texels + 4.0f;
    const float offset_m = texel_world * 2.0f + 1e-4f;
    const aabb rw = widened(r, texel_world * reach_texels + 1e-4f);
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    float far_depth = -std::numeric_limits<float>::max();
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 q = l.atlas_from_world * glm::vec4(corner(rw, i), 1.0f);
        if (!(q.w > 1e-6f)) return true;
        lo = glm::min(lo, glm::vec2(q) / q.w);
        hi = glm::max(hi, glm::vec2(q) / q.w);
        far_depth = std::max(far_depth, q.z / q.w);
    }
    const glm::vec2 reach_uv = l.atlas_texel * reach_texels;
    const glm::vec2 rect_lo(l.rect.x, l.rect.y), rect_hi(l.rect.z, l.rect.w);
    const glm::vec4 uv(glm::clamp(lo - reach_uv, rect_lo, rect_hi), glm::clamp(hi + reach_uv, rect_lo, rect_hi));
    if (l.changes && !compares_otherwise(d, r, k, uv, offset_m, reach_texels)) return false;

    bool reach_known = false;
    aabb reach;  // every receiver point a look-up of `r` may compare against (its plane's slope)
    for (std::size_t c = 0; c < d.solid.size(); ++c) {
        const projected& p = d.solid[c];
        if (!overlaps(p.uv, uv) || !(p.near_depth < far_depth + depth_slope_reach)) continue;
        const int axis = d.flat_axis[c];
        if (axis < 0) return true;
        const aabb& cb = d.bounds[c];
        // A plane shades nothing in its own plane: a look-up point stands off it towards the
        // light by the normal offset, and a surface facing away from the light gets none of it.
        if (axis == k && plane_axis_of(cb) == k && std::abs(cb.center()[k] - r.center()[k]) <= 1e-3f) continue;
        // A thin caster shades nothing on the light's side of its slab.
        if (!reach_known) {
            reach_known = true;
            reach = rw;
            // The receiver plane's depth slope carries a tap to where the plane (shifted by the
            // normal offset) meets the tap's ray: anywhere the look-up rectangle's pyramid meets it.
            glm::vec3 near[4], far[4];
            bool ok = true;
            const glm::vec2 xy[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
            for (int i = 0; i < 4 && ok; ++i)
                ok = unproject(d.world_from_atlas, {xy[i], 0.0f}, near[i]) &&
                     unproject(d.world_from_atlas, {xy[i], 1.0f}, far[i]);
            if (!ok) return true;
            reach.add(pyramid_in_slab(near, far, k, r.min[k] - offset_m, r.max[k] + offset_m));
        }
        float light_side;  // > 0: the light is on the slab's high side
        if (l.ortho) {
            if (!d.towards_light_known) return true;
            light_side = d.towards_light[axis];
        } else {
            light_side = l.position[axis] > cb.max[axis] ? 1.0f : l.position[axis] < cb.min[axis] ? -1.0f : 0.0f;
        }
        if (light_side > 0.0f && reach.min[axis] > cb.max[axis]) continue;
        if (light_side < 0.0f && reach.max[axis] < cb.min[axis]) continue;
        return true;
    }
    return false;
}

bool shadow_free_tiles::compares_otherwise(const light_data& d, const aabb& r, int k, const glm::vec4& uv,
                                           float offset_m, float reach_texels) const {
    const shadow_reach_light& l = d.l;
    // A tap compares the depth of the plane through its look-up point parallel to the receiver
    // (the shader follows the plane's depth slope), that point standing off the receiver by the
    // normal offset: between the planes offset_m either side. On a plane, the depth a
    // perspective map compares is affine in the map's uv: ref = a u + b v + c for each of them.
    glm::vec3 plane[2];
    for (int side = 0; side < 2; ++side) {
        glm::vec4 eq(0.0f);  // world plane p[k] = at, as a row
        eq[k] = 1.0f;
        eq.w = -(side ? r.max[k] + offset_m : r.min[k] - offset_m);
        glm::vec4 m;
        for (int j = 0; j < 4; ++j) m[j] = glm::dot(eq, d.world_from_atlas[j]);
        if (!(std::abs(m.z) > 1e-12f)) return true;  // the plane lies along the light's rays
        plane[side] = glm::vec3(-m.x / m.z, -m.y / m.z, -m.w / m.z);
        if (!std::isfinite(plane[side].x) || !std::isfinite(plane[side].y) || !std::isfinite(plane[side].z)) return true;
    }
    const glm::vec2 atlas_px = 1.0f / l.atlas_texel;
    // The slope is the plane's own only to float precision; a ten-thousandth is far more.
    constexpr float slack = 1e-4f;
    // A block's texels are read by taps up to a texel away (the bilinear compare), with the
    // depth of the tap's own place or, where the shader drops a steep slope, its look-up point's
    // (within the reach).
    const float grow = reach_texels + 1.0f;
    const auto may_change = [&](const glm::ivec4& t, glm::vec2 depths) {
        glm::vec4 b((static_cast<float>(t.x) - grow) * l.atlas_texel.x, (static_cast<float>(t.y) - grow) * l.atlas_texel.y,
                    (static_cast<float>(t.z) + grow) * l.atlas_texel.x, (static_cast<float>(t.w) + grow) * l.atlas_texel.y);
        // At the tile's border a look-up from anywhere beyond is clamped onto the block.
        if (b.x <= l.rect.x || b.y <= l.rect.y || b.z >= l.rect.z || b.w >= l.rect.w) return true;
        // Else every tap of this receiver reads where its look-ups do.
        b = glm::vec4(std::max(b.x, uv.x), std::max(b.y, uv.y), std::min(b.z, uv.z), std::min(b.w, uv.w));
        if (b.x > b.z || b.y > b.w) return false;
        float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
        for (const glm::vec3& p : plane)
            for (int i = 0; i < 4; ++i) {
                const float z = p.x * (i & 1 ? b.z : b.x) + p.y * (i & 2 ? b.w : b.y) + p.z;
                lo = std::min(lo, z);
                hi = std::max(hi, z);
            }
        lo = std::min(lo, 1.0f) - l.depth_bias - slack;
        hi = std::min(hi, 1.0f) - l.depth_bias + slack;
        return depths.x <= hi && lo <= depths.y;
    };
    const glm::ivec4 texels(static_cast<int>(std::floor(uv.x * atlas_px.x)) - 1, static_cast<int>(std::floor(uv.y * atlas_px.y)) - 1,
                            static_cast<int>(std::ceil(uv.z * atlas_px.x)) + 2, static_cast<int>(std::ceil(uv.w * atlas_px.y)) + 2);
    return any_change(*l.changes, texels, may_change);
}

std::uint32_t shadow_free_tiles::unshadowed(const aabb& r, int plane_axis) const {
    std::uint32_t out = 0;
    if (r.empty() || plane_axis < 0) return out;
    for (const light_data& d : m_lights)
        if (!may_darken(d, r, plane_axis)) out |= 1u << d.l.bit;
    return out;
}

bool shadow_free_tiles::split(const aabb& receiver, const glm::mat4& view_proj, glm::ivec2 viewport, int tile_px,
                              int finest_px, std::vector<skip_rect>& out) const {
    out.clear();
    const int k = plane_axis_of(receiver);
    if (k < 0 || m_lights.empty() || finest_px < 4 || tile_px < finest_px || viewport.x <= 0 || viewport.y <= 0)
        return false;
    // The receiver's rectangle on screen, whole tiles.
    glm::vec2 lo(-1.0f), hi(1.0f);
    {
        glm::vec2 plo(std::numeric_limits<float>::max()), phi(-std::numeric_limits<float>::max());
        bool behind = false;
        for (int i = 0; i < 8 && !behind; ++i) {
            const glm::vec4 c = view_proj * glm::vec4(corner(receiver, i), 1.0f);
            behind = !(c.w > 1e-4f);
            if (!behind) {
                plo = glm::min(plo, glm::vec2(c) / c.w);
                phi = glm::max(phi, glm::vec2(c) / c.w);
            }
        }
        if (!behind) lo = glm::max(lo, plo), hi = glm::min(hi, phi);
    }
    if (lo.x >= hi.x || lo.y >= hi.y) return false;
    const glm::vec2 vp(viewport);
    const int tx0 = std::max(0, static_cast<int>(std::floor((lo.x * 0.5f + 0.5f) * vp.x)) / tile_px);
    const int ty0 = std::max(0, static_cast<int>(std::floor((lo.y * 0.5f + 0.5f) * vp.y)) / tile_px);
    const int tx1 = std::min((viewport.x + tile_px - 1) / tile_px,
                             static_cast<int>(std::ceil((hi.x * 0.5f + 0.5f) * vp.x)) / tile_px + 1);
    const int ty1 = std::min((viewport.y + tile_px - 1) / tile_px,
                             static_cast<int>(std::ceil((hi.y * 0.5f + 0.5f) * vp.y)) / tile_px + 1);
    if (tx1 - tx0 < 2 && ty1 - ty0 < 2) return false;  // a tile or less: one draw as it is
    const glm::mat4 inv = glm::inverse(view_proj);
    const glm::vec3 size = receiver.max - receiver.min;
    const float eps = 1e-4f * std::max({size.x, size.y, size.z}) + 1e-4f;
    const aabb within = widened(receiver, eps);
    std::uint32_t all = 0;
    for (const light_data& d : m_lights) all |= 1u << d.l.bit;

    // What a screen rectangle of the receiver may skip: the part of the plane it sees.
    const auto skip_of = [&](int x0, int y0, int x1, int y1) -> std::uint32_t {
        x1 = std::min(x1, viewport.x);
        y1 = std::min(y1, viewport.y);
        const glm::vec2 n0(2.0f * x0 / vp.x - 1.0f, 2.0f * y0 / vp.y - 1.0f);
        const glm::vec2 n1(2.0f * x1 / vp.x - 1.0f, 2.0f * y1 / vp.y - 1.0f);
        const glm::vec2 xy[4] = {{n0.x, n0.y}, {n1.x, n0.y}, {n1.x, n1.y}, {n0.x, n1.y}};
        glm::vec3 near[4], far[4];
        for (int i = 0; i < 4; ++i)
            if (!unproject(inv, {xy[i], -1.0f}, near[i]) || !unproject(inv, {xy[i], 1.0f}, far[i])) return 0;
        const aabb seen = intersection(pyramid_in_slab(near, far, k, within.min[k], within.max[k]), within);
        if (seen.empty()) return all;
        const aabb r = widened(seen, eps);
        for (const light_data& d : m_lights)
            if (may_darken(d, r, k)) return 0u;
        return all;
    };

    // Masks on the finest grid: a tile that skips every light stays whole, one that keeps some is
    // looked at again in quarters, down to the finest size (what a quarter keeps, its parent kept).
    const int cell = finest_px;
    const int cx0 = tx0 * tile_px / cell, cy0 = ty0 * tile_px / cell;
    const int cols = std::min(tx1 * tile_px, viewport.x + cell - 1) / cell - cx0;
    const int rows = std::min(ty1 * tile_px, viewport.y + cell - 1) / cell - cy0;
    std::vector<std::uint32_t> grid(static_cast<std::size_t>(cols * rows), 0);
    const auto fill = [&](int x0, int y0, int px, std::uint32_t skip) {
        for (int y = y0 / cell - cy0; y < (y0 + px) / cell - cy0 && y < rows; ++y)
            for (int x = x0 / cell - cx0; x < (x0 + px) / cell - cx0 && x < cols; ++x)
                grid[static_cast<std::size_t>(y * cols + x)] = skip;
    };
    const auto refine = [&](auto& self, int x0, int y0, int px) -> void {
        if (x0 >= viewport.x || y0 >= viewport.y) return;
        const std::uint32_t skip = skip_of(x0, y0, x0 + px, y0 + px);
        if (skip == all || px <= cell) return fill(x0, y0, px, skip);
        const int half = px / 2;
        for (int q = 0; q < 4; ++q) self(self, x0 + (q & 1) * half, y0 + (q >> 1) * half, half);
    };
    for (int ty = ty0; ty < ty1; ++ty)
        for (int tx = tx0; tx < tx1; ++tx) refine(refine, tx * tile_px, ty * tile_px, tile_px);

    // Runs of equal cells along each row; a run the same as one in the row below grows that one.
    std::vector<skip_rect> row_prev, row, next;
    for (int y = 0; y < rows; ++y) {
        row.clear();
        const int py0 = (cy0 + y) * cell, py1 = std::min(py0 + cell, viewport.y);
        for (int x = 0; x < cols; ++x) {
            const std::uint32_t skip = grid[static_cast<std::size_t>(y * cols + x)];
            const int px0 = (cx0 + x) * cell, px1 = std::min(px0 + cell, viewport.x);
            if (!row.empty() && row.back().skip == skip) row.back().px.z = px1;
            else row.push_back({{px0, py0, px1, py1}, skip});
        }
        next.clear();
        for (const skip_rect& r : row) {
            auto same = std::find_if(row_prev.begin(), row_prev.end(), [&](const skip_rect& p) {
                return p.px.z >= 0 && p.skip == r.skip && p.px.x == r.px.x && p.px.z == r.px.z;
            });
            if (same != row_prev.end()) {
                skip_rect grown = *same;
                grown.px.w = r.px.w;
                next.push_back(grown);
                same->px.z = -1;  // taken
            } else {
                next.push_back(r);
            }
        }
        for (const skip_rect& p : row_prev)
            if (p.px.z >= 0) out.push_back(p);
        std::swap(row_prev, next);
    }
    for (const skip_rect& p : row_prev) out.push_back(p);
    return true;
}

}  // namespace lumetta
