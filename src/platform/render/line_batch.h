// The line renderers one camera sees, as one vertex buffer of screen-space quads (each segment
// widened to its width in pixels by the vertex stage), drawn unlit in one call.
#pragma once

#include <memory>
#include <vector>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

namespace lumetta {

class engine_log;
class gl_program;
class line_renderer;

class line_batch {
public:
    line_batch();
    ~line_batch();
    line_batch(const line_batch&) = delete;
    line_batch& operator=(const line_batch&) = delete;

    bool init(engine_log& log);
    void clear() { m_vertices.clear(); }
    // `node_world` places points that are not in world space.
    void add(const line_renderer& line, const glm::mat4& node_world);
    bool empty() const { return m_vertices.empty(); }
    // Draws with depth test into the bound framebuffer; viewport_px is the viewport's size.
    // clip: only inside these rectangles (pixels, x0 y0 x1 y1).
    void draw(const glm::mat4& view_proj, glm::ivec2 viewport_px, const std::vector<glm::ivec4>* clip = nullptr);
    // The segments as the vertex stage gets them, to tell whether another batch is the same.
    bool same_as(const std::vector<float>& kept) const;
    void keep(std::vector<float>& into) const;
    // The pixels the quads can cover, as the vertex stage places them (empty x1 <= x0: none).
    glm::ivec4 screen_rect(const glm::mat4& view_proj, glm::ivec2 viewport_px) const;
    void release();

private:
    struct vertex {
        glm::vec3 from, to, corner;
        glm::vec4 color;
    };
    static_assert(sizeof(vertex) == 13 * sizeof(float), "vertices are compared as floats");
    std::vector<vertex> m_vertices;
    std::unique_ptr<gl_program> m_program;
    GLint m_u_view_proj = -1, m_u_half_viewport = -1;
    GLuint m_vao = 0, m_vbo = 0;
    std::size_t m_capacity = 0;
};

}  // namespace lumetta
