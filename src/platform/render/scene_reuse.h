// What a scene target holds from the frame that drew it last, so that the next frame of the same
// camera, lights and set draws again only the screen areas that can differ: where a draw moved,
// changed, came or went (its old and its new rectangle), where blended surfaces and lines lie
// (they were drawn over the kept picture), where a receiver's program changed between shadowed
// and shadow-free, and where a receiver's shadow look-ups can read a shadow texel that a moved
// caster covers (on a flat receiver: a texel whose depth changed across the depths its look-ups
// compare, when the map's redrawn part was read back). Everywhere else the kept pixels are the
// ones a full frame would draw: the same draws, in the same order, with the same programs and
// inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

#include "platform/render/light_block.h"
#include "platform/render/scene_space.h"
#include "platform/render/shadow_free_tiles.h"

namespace lumetta {

// Everything an opaque draw's pixels depend on besides the frame's camera, lights and programs.
struct reuse_draw_key {
    GLuint vao = 0;
    GLsizei index_count = 0;
    std::uint64_t vertices = 0;  // changes whenever the draw's vertices were written
    glm::mat4 model{1.0f};
    glm::vec4 base_color{0.0f};
    glm::vec4 material{0.0f};    // metallic, roughness, double sided, receives shadows
    glm::vec4 emissive{0.0f};    // xyz; w: drawn without mipmaps
    GLuint texture = 0;
    const void* program = nullptr;
    bool operator==(const reuse_draw_key&) const = default;
};

// The screen rectangle (pixels from the bottom left, x0 y0 x1 y1, ends excluded, within the
// viewport) that a box's triangles can cover; the whole viewport when the box reaches behind the
// eye; empty (x1 <= x0) when it falls outside.
glm::ivec4 screen_rect_of(const aabb& box, const glm::mat4& view_proj, glm::ivec2 viewport, int margin_px = 1);

// Cells of a picture to draw again.
class dirty_cells {
public:
    static constexpr int cell_px = 16;
    void reset(glm::ivec2 size);
    void add(const glm::ivec4& px);
    // Cells whose skip mask differs between two layouts of one receiver (no rectangles: drawn whole
    // with every look-up, the mask 0 everywhere).
    void add_difference(const skip_rect* a, std::size_t a_count, const skip_rect* b, std::size_t b_count);
    long long pixels() const;  // area of the marked cells, inside the picture
    // The marked cells as few rectangles (runs along rows, grown upwards while equal).
    void rects(std::vector<glm::ivec4>& out) const;

private:
    void fill(std::vector<std::uint32_t>& into, const skip_rect* layout, std::size_t count) const;
    glm::ivec2 m_size{0};
    int m_cols = 0, m_rows = 0;
    std::vector<std::uint8_t> m_marked;
    std::vector<std::uint32_t> m_a, m_b;
};

// What one frame drew into a scene target, as the next frame compares it.
struct kept_frame {
    bool valid = false;
    std::uint64_t target_generation = 0;
    std::uint64_t shadow_update = 0;
    glm::mat4 view_proj{1.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 clear{0.0f};
    glm::ivec2 size{0};
    GLuint atlas = 0;
    const void* programs[3] = {};
    std::uint64_t uploads = 0;  // textures and blurs made, since the renderer's start
    scene_block block{};
    struct draw {
        reuse_draw_key key;
        glm::ivec4 screen{0};
        std::uint32_t first_skip = 0, skip_count = 0;
    };
    std::vector<draw> opaque;  // in drawing order
    std::vector<skip_rect> skips;
    std::vector<glm::ivec4> overlays;  // blended surfaces and lines, drawn over the opaque ones
    std::vector<reuse_draw_key> blended;  // in drawing order
    std::vector<float> lines;             // the line batch's vertices
};

}  // namespace lumetta
