#include "platform/render/shadow_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine_log.h"
#include "platform/render/gl_program.h"
#include "platform/render/scene_shaders.h"
#include "platform/scene/render_components.h"

namespace lumetta {

namespace {

constexpr int atlas_width_px = 2048;
constexpr int atlas_max_height_px = 4096;
constexpr int full_unit_px = 512;       // a cube face; a spot or directional tile is 2 x 2 units
constexpr float face_margin_texels = 4.0f;  // guard band so the soft kernel stays on its face
constexpr float soft_radius_big = 2.5f;     // texels of a 1024 tile
constexpr float soft_radius_face = 1.75f;   // texels of a 512 face
constexpr float max_spot_shadow_fov_deg = 160.0f;
#ifndef LUMETTA_GLES
// A view redrawn in part over more texels than this is not read back to find what changed in it.
constexpr long long max_compared_texels = 512 * 512;
#endif

struct face {
    glm::vec3 forward, up;
};
// Order matches the shader's major-axis pick: +x, -x, +y, -y, +z, -z.
const face cube_faces[6] = {
    {{1, 0, 0}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
    {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}},
};

// The near plane follows the range to keep depth precision: range 10 gives 0.05, ranges up to 4
// give 0.02 and ranges from 40 on give 0.2. Point lights and unseen_move_m use it too, so the
// three must stay in step.
float spot_near(float range) { return std::clamp(range * 0.005f, 0.02f, 0.2f); }

// A directional map is kept while its casters stay inside it, so that a breathing pose (a few
// millimetres) neither moves the shadow matrix nor redraws more than the parts that moved; it is
// fitted again once they leave it or fill less than this share of its width either way across.
constexpr float directional_keep_fill = 0.85f;
// Widths across come in steps of 2^(1/16) (4.4 %) and the map's corner on whole texels of its
// width, so that a figure dragged about keeps its shadow's texels where they were between refits.
constexpr float directional_width_steps = 16.0f;

// The light's view depends on its direction only: the fit is a window in it, which can then be
// snapped to its texels.
glm::mat4 directional_view(const glm::vec3& direction) {
    return gl_view_from_scene(scene_look_to(glm::vec3(0.0f), direction, {0, 1, 0}));
}

struct directional_extent {
    aabb across, depth;          // in the light's view: the casters fitted across, and all of them
    glm::vec2 wanted{0.0f};      // the width each way across that holds them with pad and margin
    float pad = 0.0f;            // guard band for the soft filter
    float margin = 0.0f;         // room for the casters to move in before the map is fitted again
};

directional_extent measure_directional(const glm::mat4& view, const aabb& across, const aabb& all) {
    directional_extent e;
    e.across = transform_bounds(view, across);
    e.depth = transform_bounds(view, all);
    const glm::vec2 size = glm::vec2(e.across.max - e.across.min);
    const float extent = std::max(size.x, size.y);
    e.pad = extent * 0.03f + 0.02f;
    e.margin = extent * 0.02f + 0.01f;
    e.wanted = size + 2.0f * (e.pad + e.margin);
    return e;
}

// Exact comparison with no tolerance: the smallest change of a transform counts as a move.
bool same_matrix(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        if (a[c] != b[c]) return false;
    return true;
}

}  // namespace

// Defined here because the header only forward-declares gl_program, and the unique_ptr to it needs
// the complete type to delete it.
shadow_renderer::shadow_renderer() = default;
shadow_renderer::~shadow_renderer() = default;

bool shadow_renderer::init(engine_log& log) {
    m_log = &log;
    m_depth = gl_program::create(log, "shadow_depth", scene_shaders::depth_vertex, scene_shaders::depth_fragment);
    if (!m_depth) return false;
    m_u_model = m_depth->uniform("u_model");
    m_u_view_proj = m_depth->uniform("u_view_proj");
    glGenFramebuffers(1, &m_fbo);
    // The atlas comes with the first shadowed light (8 MB at its first size): many scenes and
    // every pose picture have none.
    return true;
}

// Replaces the texture when the size differs and does nothing otherwise. Old depth is not copied
// over, so every remembered map becomes void and has to be drawn again. Leaves m_fbo bound.
void shadow_renderer::ensure_atlas(glm::ivec2 size) {
    if (m_atlas && size == m_atlas_size) return;
    if (m_atlas) glDeleteTextures(1, &m_atlas);
    glGenTextures(1, &m_atlas);
    glBindTexture(GL_TEXTURE_2D, m_atlas);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size.x, size.y, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear filtering with compare: every tap is a bilinear 2 x 2 test, which smooths edges for free.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup compares its reference depth with the stored one and answers 1 where the reference
    // is not farther, which means lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_atlas, 0);
    // There is no colour attachment, so the draw and read buffers are switched off to leave a
    // depth-only framebuffer.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    // A fresh atlas holds no depth: clear it to "far" so unplaced texels read as lit.
    glViewport(0, 0, size.x, size.y);
    // glClear obeys the scissor box and the depth mask. Left over from earlier drawing, either
    // could keep part or all of the new atlas from being cleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    m_atlas_size = size;
    for (auto& [key, state] : m_lights) state.tiles.clear();  // forces a redraw of every map
}

namespace {
// The pixels of a tile (origin at its corner) that a box can cover in the view: false when a
// corner lies behind the light, where the projection says nothing.
bool tile_rect_of(const glm::mat4& clip_from_world, const aabb& b, int size, glm::ivec4& out) {
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 c = clip_from_world * glm::vec4(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                                                        i & 4 ? b.max.z : b.min.z, 1.0f);
        if (!(c.w > 1e-6f)) return false;
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    // A texel's depth comes from the triangles over its centre, all inside the corners' hull;
    // the margin takes up rounding.
    const float half = static_cast<float>(size) * 0.5f;
    const glm::vec2 from = glm::floor((glm::clamp(lo, -1.0f, 1.0f) + 1.0f) * half) - 2.0f;
    const glm::vec2 to = glm::ceil((glm::clamp(hi, -1.0f, 1.0f) + 1.0f) * half) + 2.0f;
    out = glm::ivec4(glm::clamp(glm::ivec2(from), 0, size), glm::clamp(glm::ivec2(to), 0, size));
    return true;
}

// Adds `r` to the rectangles to redraw, joined with any it overlaps or lies close to: each one
// drawn apart draws its casters again, so two are kept apart only when that saves more texels
// than a small view's worth.
void add_dirty_rect(std::vector<glm::ivec4>& rects, glm::ivec4 r) {
    constexpr long long apart_cost_texels = 64 * 64;
    auto area = [](const glm::ivec4& a) {
        return static_cast<long long>(std::max(a.z - a.x, 0)) * static_cast<long long>(std::max(a.w - a.y, 0));
    };
    for (std::size_t i = 0; i < rects.size();) {
        const glm::ivec4& o = rects[i];
        const glm::ivec4 joined(std::min(o.x, r.x), std::min(o.y, r.y), std::max(o.z, r.z), std::max(o.w, r.w));
        if (area(joined) <= area(o) + area(r) + apart_cost_texels) {
            r = joined;
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;  // the larger rectangle may now reach others
        } else {
            ++i;
        }
    }
    rects.push_back(r);
}
}  // namespace

glm::ivec4 shadow_renderer::draw_view(const glm::mat4& clip_from_world, const placement& tile, int unit_px,
                                      const std::vector<shadow_caster>& casters, const aabb* reach_box,
                                      const std::vector<glm::ivec4>* parts, std::vector<depth_before>* before,
                                      const depth_rect* kept) {
    const int px = tile.unit_x * unit_px, py = tile.unit_y * unit_px, size = tile.units * unit_px;
    const std::vector<glm::ivec4> whole{glm::ivec4(0, 0, size, size)};
    glm::ivec4 drawn(size, size, 0, 0);
    glViewport(px, py, size, size);
    glUniformMatrix4fv(m_u_view_proj, 1, GL_FALSE, &clip_from_world[0][0]);
    const frustum view(clip_from_world);
    for (const glm::ivec4& r : parts ? *parts : whole) {
        if (r.z <= r.x || r.w <= r.y) continue;
        if (before) {
            depth_before& b = before->emplace_back();
            b.atlas = glm::ivec4(px + r.x, py + r.y, px + r.z, py + r.w);
            if (!kept || !kept->holds(b.atlas)) {
                const int w = r.z - r.x, h = r.w - r.y;
                b.depths.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
                glReadPixels(b.atlas.x, b.atlas.y, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, b.depths.data());
            }
        }
        glScissor(px + r.x, py + r.y, r.z - r.x, r.w - r.y);
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_casters(view, clip_from_world, size, casters, reach_box, parts ? &r : nullptr);
        m_texels += static_cast<std::uint64_t>(r.z - r.x) * static_cast<std::uint64_t>(r.w - r.y);
        drawn = glm::ivec4(glm::min(glm::ivec2(drawn), glm::ivec2(r)), glm::max(glm::ivec2(drawn.z, drawn.w), glm::ivec2(r.z, r.w)));
    }
    ++m_passes;
    return drawn.z > drawn.x && drawn.w > drawn.y ? drawn : glm::ivec4(0);
}

void shadow_renderer::draw_casters(const frustum& view, const glm::mat4& clip_from_world, int size,
                                   const std::vector<shadow_caster>& casters, const aabb* reach_box,
                                   const glm::ivec4* part) {
    for (const shadow_caster& c : casters) {
        if (reach_box && !reach_box->empty() && !(c.bounds.max.x >= reach_box->min.x && c.bounds.min.x <= reach_box->max.x &&
                                                  c.bounds.max.y >= reach_box->min.y && c.bounds.min.y <= reach_box->max.y &&
                                                  c.bounds.max.z >= reach_box->min.z && c.bounds.min.z <= reach_box->max.z))
            continue;
        if (!view.intersects(c.bounds)) continue;
        glm::ivec4 covers;
        if (part && tile_rect_of(clip_from_world, c.bounds, size, covers) &&
            (covers.z <= part->x || covers.x >= part->z || covers.w <= part->y || covers.y >= part->w))
            continue;
        const int cull = c.double_sided ? 0 : c.mirrored ? 2 : 1;
        if (cull != m_cull_state) {
            m_cull_state = cull;
            if (cull == 0) {
                glDisable(GL_CULL_FACE);
            } else {
                // The light's views flip z like the camera's (scene_space.h): front faces stay clockwise.
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                glFrontFace(cull == 1 ? GL_CW : GL_CCW);
            }
        }
        glUniformMatrix4fv(m_u_model, 1, GL_FALSE, &c.model[0][0]);
        glBindVertexArray(c.vao);
        if (!part || !c.pieces || c.pieces->empty()) {
            glDrawElements(GL_TRIANGLES, c.index_count, GL_UNSIGNED_INT, nullptr);
            continue;
        }
        // In part, only the runs of its triangles that can cover the part, neighbours in one draw:
        // the rasteriser shades every vertex of a draw, wherever its triangles fall.
        const auto draw_indices = [](GLsizei from, GLsizei to) {
            if (to > from)
                glDrawElements(GL_TRIANGLES, to - from, GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(static_cast<std::uintptr_t>(from) * sizeof(std::uint32_t)));
        };
        GLsizei from = 0, to = 0;
        for (const caster_piece& piece : *c.pieces) {
            glm::ivec4 at;
            const bool reaches = piece.count > 0 && piece.first + piece.count <= c.index_count &&
                                 view.intersects(piece.bounds) &&
                                 (!tile_rect_of(clip_from_world, piece.bounds, size, at) ||
                                  !(at.z <= part->x || at.x >= part->z || at.w <= part->y || at.y >= part->w));
            if (!reaches) continue;
            if (piece.first != to) {
                draw_indices(from, to);
                from = piece.first;
            }
            to = piece.first + piece.count;
        }
        draw_indices(from, to);
    }
}

void shadow_renderer::update(const std::vector<shadow_light>& lights, const std::vector<shadow_caster>& casters,
                             scene_block& block, std::vector<light_shadow_slot>& slots) {
    slots.assign(lights.size(), light_shadow_slot{});
    ++m_updates;
    m_redrawn.clear();
    const caster_bounds bounds = note_moved_casters(casters);
    int unit_px = full_unit_px;
    const std::vector<std::vector<placement>> placed = place_in_atlas(lights, unit_px);

    m_bound = false;
    const glm::vec2 atlas_px(m_atlas_size);
    int next_view = 0;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        if (placed[i].empty()) continue;
        light_state& s = m_lights[lights[i].key];
        s.seen = true;
        redraw_light(lights[i], placed[i], unit_px, bounds, casters, s);
        slots[i] = fill_views(s, unit_px, atlas_px, block, next_view);
        for (std::size_t t = 0; t < s.views.size() && t < s.tiles.size(); ++t) {
            const glm::ivec4 r = t < s.redrawn.size() ? s.redrawn[t] : glm::ivec4(0);
            const glm::ivec4 at(s.tiles[t].unit_x * unit_px, s.tiles[t].unit_y * unit_px, s.tiles[t].unit_x * unit_px,
                                s.tiles[t].unit_y * unit_px);
            m_redrawn.resize(static_cast<std::size_t>(slots[i].first_view) + t + 1, glm::ivec4(0));
            m_redrawn[static_cast<std::size_t>(slots[i].first_view) + t] = r.z > r.x && r.w > r.y ? r + at : glm::ivec4(0);
        }
    }
    block.atlas_texel = m_atlas ? glm::vec4(1.0f / atlas_px.x, 1.0f / atlas_px.y, 0.0f, 0.0f) : glm::vec4(0.0f);
    // Read back after every view is drawn: the first read waits for them all, once.
    m_depth_changes_known.assign(static_cast<std::size_t>(next_view), 0);
    if (m_depth_changes.size() < static_cast<std::size_t>(next_view)) m_depth_changes.resize(static_cast<std::size_t>(next_view));
    for (std::size_t i = 0; i < lights.size(); ++i) {
        if (placed[i].empty()) continue;
        auto it = m_lights.find(lights[i].key);
        if (it != m_lights.end() && !it->second.before.empty()) note_depth_changes(it->second, slots[i].first_view, unit_px);
    }

    for (auto it = m_lights.begin(); it != m_lights.end();) {
        if (!it->second.seen) {
            it = m_lights.erase(it);
        } else {
            it->second.seen = false;
            ++it;
        }
    }
    if (m_bound) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
    }
}

shadow_renderer::caster_bounds shadow_renderer::note_moved_casters(const std::vector<shadow_caster>& casters) {
    m_changed_regions.clear();
    // The directional map is fitted across to the solid casters: floors, walls and backdrops are
    // flat and large, and would spread the map's texels over metres where nothing stands. In
    // depth it still spans every caster, so a wall between the light and the figure still shades it.
    caster_bounds out;
    for (const shadow_caster& c : casters) {
        out.all.add(c.bounds);
        const glm::vec3 size = c.bounds.max - c.bounds.min;
        const float longest = std::max({size.x, size.y, size.z});
        if (std::min({size.x, size.y, size.z}) >= 0.02f * longest) out.solid.add(c.bounds);
        auto [it, fresh] = m_casters.try_emplace(c.key);
        caster_state& s = it->second;
        s.seen = true;
        if (!fresh) {
            if (same_matrix(s.model, c.model) && s.version == c.version && s.bounds == c.bounds) continue;
            m_changed_regions.insert(m_changed_regions.end(), s.regions.begin(), s.regions.end());
        }
        s.model = c.model;
        s.version = c.version;
        s.bounds = c.bounds;
        // A caster in runs changed where its runs were and are: a figure's limbs, not its box.
        s.regions.clear();
        if (!c.pieces || c.pieces->empty()) s.regions.push_back(c.bounds);
        else for (const caster_piece& p : *c.pieces) s.regions.push_back(p.bounds);
        m_changed_regions.insert(m_changed_regions.end(), s.regions.begin(), s.regions.end());
    }
    for (auto it = m_casters.begin(); it != m_casters.end();) {
        if (!it->second.seen) {
            m_changed_regions.insert(m_changed_regions.end(), it->second.regions.begin(), it->second.regions.end());
            it = m_casters.erase(it);
        } else {
            it->second.seen = false;
            ++it;
        }
    }
    return out;
}

std::vector<std::vector<shadow_renderer::placement>> shadow_renderer::place_in_atlas(const std::vector<shadow_light>& lights,
                                                                                     int& unit_px) {
    std::vector<int> wanted;  // indexes into lights
    int units_needed = 0;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const light& l = *lights[i].source;
        if (l.shadows == shadow_mode::none) continue;
        if (l.type != light_type::directional && !(l.range_m > 0.0f)) continue;
        wanted.push_back(static_cast<int>(i));
        units_needed += l.type == light_type::point ? 6 : 4;
    }
    unit_px = full_unit_px;
    if (wanted.empty()) return std::vector<std::vector<placement>>(lights.size());
    if (units_needed > (atlas_width_px / unit_px) * (atlas_max_height_px / unit_px)) unit_px /= 2;
    const int cols = atlas_width_px / unit_px, max_rows = atlas_max_height_px / unit_px;
    std::vector<char> used(static_cast<std::size_t>(cols * max_rows), 0);
    auto cell = [&](int x, int y) -> char& { return used[static_cast<std::size_t>(y * cols + x)]; };
    std::vector<std::vector<placement>> placed(lights.size());
    int rows_used = 1;
    int views = 0;
    // Two passes: the 2 x 2 tiles first so the single faces fill the gaps after them.
    for (int pass = 0; pass < 2; ++pass)
        for (int index : wanted) {
            const bool point = lights[static_cast<std::size_t>(index)].source->type == light_type::point;
            if (point != (pass == 1)) continue;
            const int count = point ? 6 : 1, units = point ? 1 : 2;
            if (views + count > max_shadow_views) continue;
            std::vector<placement> tiles;
            for (int y = 0; y + units <= max_rows && static_cast<int>(tiles.size()) < count; y += units)
                for (int x = 0; x + units <= cols && static_cast<int>(tiles.size()) < count; x += units) {
                    bool free = true;
                    for (int dy = 0; dy < units && free; ++dy)
                        for (int dx = 0; dx < units && free; ++dx) free = !cell(x + dx, y + dy);
                    if (!free) continue;
                    tiles.push_back({x, y, units});
                    for (int dy = 0; dy < units; ++dy)
                        for (int dx = 0; dx < units; ++dx) cell(x + dx, y + dy) = 1;
                }
            if (static_cast<int>(tiles.size()) < count) {
                for (const placement& t : tiles)
                    for (int dy = 0; dy < t.units; ++dy)
                        for (int dx = 0; dx < t.units; ++dx) cell(t.unit_x + dx, t.unit_y + dy) = 0;
                if (!m_warned_capacity && m_log) m_log->error("shadow atlas full: some lights cast no shadow");
                m_warned_capacity = true;
                continue;
            }
            for (const placement& t : tiles) rows_used = std::max(rows_used, t.unit_y + t.units);
            views += count;
            placed[static_cast<std::size_t>(index)] = std::move(tiles);
        }
    // Grows in whole 512-pixel rows and never shrinks, so that lights coming and going do not
    // reallocate the atlas every time.
    const int height = std::max(m_atlas_size.y, ((rows_used * unit_px + full_unit_px - 1) / full_unit_px) * full_unit_px);
    ensure_atlas({atlas_width_px, std::min(height, atlas_max_height_px)});
    return placed;
}

// Sets up the depth pass at most once per update, when the first stale view turns up. Culling is
// switched off together with m_cull_state = 0, because draw_view only tells GL about differences
// from that value.
void shadow_renderer::bind_for_drawing() {
    if (m_bound) return;
    m_bound = true;
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    m_cull_state = 0;
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep slopes, so that a lit surface
    // does not shade itself through rounding.
    glPolygonOffset(1.5f, 2.0f);
    m_depth->use();
}

void shadow_renderer::redraw_light(const shadow_light& in, const std::vector<placement>& placed, int unit_px,
                                   const caster_bounds& bounds, const std::vector<shadow_caster>& casters, light_state& s) {
    const light& l = *in.source;
    const int type = static_cast<int>(l.type);
    const float range = l.range_m;
    const float spot_angle = l.type == light_type::spot ? l.spot_angle_deg : 0.0f;
    bool light_changed = type != s.type || range != s.range || spot_angle != s.spot_angle || unit_px != s.unit_px ||
                         !same_matrix(in.world, s.world) || s.tiles.size() != placed.size();
    for (std::size_t t = 0; !light_changed && t < placed.size(); ++t)
        light_changed = placed[t].unit_x != s.tiles[t].unit_x || placed[t].unit_y != s.tiles[t].unit_y ||
                        placed[t].units != s.tiles[t].units;
    // Its map covers every caster: it is fitted again when they no longer fit it, else redrawn
    // in part like the others.
    if (l.type == light_type::directional) light_changed = light_changed || !directional_fit_holds(in, bounds, s);
    aabb reach;
    if (l.type != light_type::directional) {
        reach.add(in.position - glm::vec3(range));
        reach.add(in.position + glm::vec3(range));
    }
    const aabb* reach_box = l.type == light_type::directional ? nullptr : &reach;
    s.redrawn.assign(placed.size(), glm::ivec4(0));
    s.before.clear();
    s.kept.resize(placed.size());

    if (light_changed) {
        s.type = type;
        s.range = range;
        s.spot_angle = spot_angle;
        s.unit_px = unit_px;
        s.world = in.world;
        s.tiles = placed;
        fit_views(in, bounds, s);
        bind_for_drawing();
        s.redrawn.resize(s.views.size(), glm::ivec4(0));
        for (std::size_t t = 0; t < s.views.size(); ++t)
            s.redrawn[t] = draw_view(s.views[t], s.tiles[t], unit_px, casters, reach_box);
        s.kept.assign(s.views.size(), depth_rect{});
        return;
    }
    // Only the views (cube faces) that see a change in the light's reach are drawn again, and in
    // them only the texels the changes can cover: a texel holds the nearest of the triangles over
    // its centre whatever else the view holds, so the rest of the map is what a full redraw gives.
    const int size = s.tiles.empty() ? 0 : s.tiles[0].units * unit_px;
    for (std::size_t t = 0; t < s.views.size(); ++t) {
        const frustum view(s.views[t]);
        bool stale = false, whole = false;
        m_dirty.clear();
        for (const aabb& r : m_changed_regions) {
            if ((reach_box && !r.intersects_sphere(in.position, range)) || !view.intersects(r)) continue;
            stale = true;
            glm::ivec4 covers;
            if (!tile_rect_of(s.views[t], r, size, covers)) {
                whole = true;
                break;
            }
            add_dirty_rect(m_dirty, covers);
        }
        if (!stale) continue;
        bind_for_drawing();
        std::vector<depth_before>* before = nullptr;
#ifndef LUMETTA_GLES  // WebGL reads no depth back
        long long texels = 0;
        for (const glm::ivec4& r : m_dirty) texels += static_cast<long long>(r.z - r.x) * (r.w - r.y);
        if (!whole && texels <= max_compared_texels) {
            s.before.resize(s.views.size());
            before = &s.before[t];
        }
#endif
        s.kept.resize(s.views.size());
        s.redrawn[t] = draw_view(s.views[t], s.tiles[t], unit_px, casters, reach_box, whole ? nullptr : &m_dirty, before,
                                 &s.kept[t]);
        // Read again after every view is drawn, or no longer what the view holds.
        if (!before) s.kept[t] = depth_rect{};
    }
}

void shadow_renderer::fit_views(const shadow_light& in, const caster_bounds& bounds, light_state& s) {
    const light& l = *in.source;
    const float range = l.range_m;
    s.views.clear();
    const int tile_px = s.tiles[0].units * s.unit_px;
    light_shadow_slot slot;
    if (l.type == light_type::point) {
        const float near_m = spot_near(range);
        const float tan_half = static_cast<float>(tile_px) / (static_cast<float>(tile_px) - 2.0f * face_margin_texels);
        const glm::mat4 proj = glm::perspective(2.0f * std::atan(tan_half), 1.0f, near_m, range);
        for (const face& f : cube_faces) s.views.push_back(proj * gl_view_from_scene(scene_look_to(in.position, f.forward, f.up)));
        slot.texel_scale = 2.0f * tan_half / static_cast<float>(tile_px);
        slot.soft_radius_texels = soft_radius_face * tile_px / 512.0f;
    } else if (l.type == light_type::spot) {
        const float fov = std::clamp(s.spot_angle + 2.0f, 1.0f, max_spot_shadow_fov_deg);
        const glm::mat4 proj = gl_perspective(fov, 1.0f, spot_near(range), range);
        s.views.push_back(proj * gl_view_from_scene(scene_look_to(in.position, in.direction, {0, 1, 0})));
        slot.texel_scale = 2.0f * std::tan(glm::radians(fov * 0.5f)) / static_cast<float>(tile_px);
        slot.soft_radius_texels = soft_radius_big * tile_px / 1024.0f;
    } else {
        // One orthographic map fitted around every caster, seen along the light, with room for
        // them to move a little.
        glm::mat4 view(1.0f);
        glm::mat4 proj(1.0f);
        float extent = 1.0f;
        s.hold = aabb{};
        s.span = glm::vec2(0.0f);
        if (!bounds.all.empty()) {
            view = directional_view(in.direction);
            const directional_extent e =
                measure_directional(view, bounds.solid.empty() ? bounds.all : bounds.solid, bounds.all);
            glm::vec2 lo(0.0f);
            for (int a = 0; a < 2; ++a) {
                const float width =
                    std::exp2(std::ceil(std::log2(e.wanted[a]) * directional_width_steps) / directional_width_steps);
                const float texel = width / static_cast<float>(tile_px);
                lo[a] = std::floor((e.across.center()[a] - 0.5f * width) / texel) * texel;
                s.span[a] = width;
            }
            const float along = e.pad + e.margin;
            s.hold.min = glm::vec3(lo + e.pad, e.depth.min.z - e.margin);
            s.hold.max = glm::vec3(lo + s.span - e.pad, e.depth.max.z + e.margin);
            // GL view space looks down -z: near and far are distances, i.e. -z.
            proj = glm::ortho(lo.x, lo.x + s.span.x, lo.y, lo.y + s.span.y, -e.depth.max.z - along, -e.depth.min.z + along);
            extent = std::max(s.span.x, s.span.y);
        }
        ++m_directional_fits;
        s.views.push_back(proj * view);
        slot.ortho = true;
        slot.texel_scale = extent / static_cast<float>(tile_px);
        // A penumbra of about 1.5 cm whatever the fitted size, within what eight taps cover smoothly.
        slot.soft_radius_texels = std::clamp(0.015f / std::max(slot.texel_scale, 1e-6f), 1.5f, 5.0f);
    }
    s.slot = slot;
}

bool shadow_renderer::directional_fit_holds(const shadow_light& in, const caster_bounds& bounds,
                                            const light_state& s) const {
    if (bounds.all.empty() || s.hold.empty()) return bounds.all.empty() && s.hold.empty() && !s.views.empty();
    const directional_extent e = measure_directional(directional_view(in.direction),
                                                     bounds.solid.empty() ? bounds.all : bounds.solid, bounds.all);
    const glm::vec3 lo(glm::vec2(e.across.min), e.depth.min.z), hi(glm::vec2(e.across.max), e.depth.max.z);
    return glm::all(glm::greaterThanEqual(lo, s.hold.min)) && glm::all(glm::lessThanEqual(hi, s.hold.max)) &&
           glm::all(glm::greaterThanEqual(e.wanted, directional_keep_fill * s.span));
}

// Runs for each placed light on each update, even if nothing was redrawn, because first_view
// shifts when lights before it come or go.
light_shadow_slot shadow_renderer::fill_views(const light_state& s, int unit_px, glm::vec2 atlas_px, scene_block& block,
                                              int& next_view) const {
    light_shadow_slot slot = s.slot;
    slot.first_view = next_view;
    for (std::size_t t = 0; t < s.views.size(); ++t) {
        const placement& tile = s.tiles[t];
        const float px = static_cast<float>(tile.unit_x * unit_px), py = static_cast<float>(tile.unit_y * unit_px);
        const float size = static_cast<float>(tile.units * unit_px);
        // Maps clip space -1..1 to the tile's part of the atlas and depth to 0..1. For the tile at
        // pixel 1024, size 1024, in an atlas 2048 wide, the scale is 0.25 and the offset 0.75, so
        // x runs from 0.5 to 1.
        glm::mat4 bias(1.0f);
        bias[0][0] = size * 0.5f / atlas_px.x;
        bias[1][1] = size * 0.5f / atlas_px.y;
        bias[2][2] = 0.5f;
        bias[3] = glm::vec4((px + size * 0.5f) / atlas_px.x, (py + size * 0.5f) / atlas_px.y, 0.5f, 1.0f);
        block.shadow_matrices[next_view] = bias * s.views[t];
        // The rectangle ends half a texel inside the tile, at the centres of its border texels. A
        // bilinear tap clamped to it does not mix in depth from the neighbouring tile.
        block.shadow_rects[next_view] = glm::vec4((px + 0.5f) / atlas_px.x, (py + 0.5f) / atlas_px.y,
                                                  (px + size - 0.5f) / atlas_px.x, (py + size - 0.5f) / atlas_px.y);
        ++next_view;
    }
    return slot;
}

void shadow_renderer::note_depth_changes(light_state& s, int first_view, int unit_px) {
    // A breathing figure's parts come back a texel or so apart each time: the part read back is
    // the drawn one with this much around it, within the view's tile.
    constexpr int kept_margin_texels = 16;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    for (std::size_t t = 0; t < s.before.size() && t < s.tiles.size(); ++t) {
        const std::size_t view = static_cast<std::size_t>(first_view) + t;
        if (s.before[t].empty() || view >= m_depth_changes_known.size()) continue;
        const placement& tile = s.tiles[t];
        const glm::ivec2 tile_lo(tile.unit_x * unit_px, tile.unit_y * unit_px);
        const glm::ivec2 tile_hi = tile_lo + glm::ivec2(tile.units * unit_px);
        glm::ivec2 lo = tile_hi, hi = tile_lo;
        for (const depth_before& b : s.before[t]) {
            lo = glm::min(lo, glm::ivec2(b.atlas.x, b.atlas.y));
            hi = glm::max(hi, glm::ivec2(b.atlas.z, b.atlas.w));
        }
        depth_rect& kept = s.kept[t];
        depth_rect now;
        now.atlas = glm::ivec4(glm::max(lo - kept_margin_texels, tile_lo), glm::min(hi + kept_margin_texels, tile_hi));
        now.depths.resize(static_cast<std::size_t>(now.width()) * static_cast<std::size_t>(now.atlas.w - now.atlas.y));
        glReadPixels(now.atlas.x, now.atlas.y, now.width(), now.atlas.w - now.atlas.y, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, now.depths.data());
        std::vector<depth_change>& changes = m_depth_changes[view];
        changes.resize(s.before[t].size());
        for (std::size_t r = 0; r < s.before[t].size(); ++r) {
            const depth_before& b = s.before[t][r];
            const bool read = !b.depths.empty();
            changes[r].build(b.atlas, read ? b.depths.data() : kept.at(b.atlas.x, b.atlas.y),
                             read ? b.atlas.z - b.atlas.x : kept.width(), now.at(b.atlas.x, b.atlas.y), now.width());
        }
        kept = std::move(now);
        m_depth_changes_known[view] = 1;
    }
    s.before.clear();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

const std::vector<depth_change>* shadow_renderer::depth_changes(int view) const {
    const std::size_t v = static_cast<std::size_t>(view);
    return view >= 0 && v < m_depth_changes_known.size() && m_depth_changes_known[v] ? &m_depth_changes[v] : nullptr;
}

glm::ivec4 shadow_renderer::redrawn_texels(int view) const {
    return view >= 0 && static_cast<std::size_t>(view) < m_redrawn.size() ? m_redrawn[static_cast<std::size_t>(view)]
                                                                         : glm::ivec4(0);
}

// Works on the views and slots left by the last update. Example: the spot texel scale 0.00117 with
// the box's nearest side 3 m along the axis gives texels of 3.5 mm, so the answer is about 1.8 mm.
float shadow_renderer::unseen_move_m(const aabb& box) const {
    if (box.empty()) return 0.0f;
    float finest = std::numeric_limits<float>::max();
    for (const auto& [key, s] : m_lights) {
        if (s.views.empty()) continue;
        if (s.slot.ortho) {
            finest = std::min(finest, s.slot.texel_scale);
            continue;
        }
        const glm::vec3 at(s.world[3]);
        if (!box.intersects_sphere(at, s.range)) continue;
        // A texel's footprint grows with the distance along the view's axis: a spot's direction,
        // a cube face's major axis (nearest in the box where each coordinate is).
        float axis = 0.0f;
        if (s.type == static_cast<int>(light_type::spot)) {
            const glm::vec3 dir = glm::normalize(glm::vec3(s.world * glm::vec4(0, 0, 1, 0)));
            // Smallest distance of the box along the axis: its centre projected, less its half
            // size projected. It can be negative for a box reaching behind the light, hence the
            // floor at the near plane below.
            axis = glm::dot(box.center() - at, dir) - glm::dot(box.extent(), glm::abs(dir));
        } else {
            const glm::vec3 d = glm::abs(glm::clamp(at, box.min, box.max) - at);
            axis = std::max({d.x, d.y, d.z});
        }
        finest = std::min(finest, s.slot.texel_scale * std::max(axis, spot_near(s.range)));
    }
    return finest == std::numeric_limits<float>::max() ? 0.0f : 0.5f * finest;
}

// Needs the GL context to be current. The destructor deletes neither the atlas nor the
// framebuffer, so this must run first. Clearing both maps makes sure nothing is later taken for
// already drawn.
void shadow_renderer::release() {
    if (m_atlas) glDeleteTextures(1, &m_atlas);
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    m_atlas = m_fbo = 0;
    m_atlas_size = {0, 0};
    m_depth.reset();
    m_lights.clear();
    m_casters.clear();
}

}  // namespace lumetta
