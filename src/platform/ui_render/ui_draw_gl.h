// Draws Dear ImGui's draw data with GL: one program, one vertex/index buffer pair grown as needed,
// each command cut to its clip rectangle by the scissor. The pixels are those of Dear ImGui's own
// OpenGL 3 back end (same blend, same vertex transform, the same bilinear texel mix). It samples at
// level 0 explicitly, so no level is ever chosen per pixel: every texture it draws must have a single
// level (the font atlas and the image widgets' textures do, linear both ways; with equal min and mag
// filters Mesa's software rasteriser skips the level choice of an implicit lookup anyway, so this
// costs and saves nothing there). The GL state it changes is put back as it found it. It keeps its
// vertex array and buffers for its life and bakes nothing itself. Needs a current GL context.
#pragma once

#include <memory>

#include "platform/render/gl_api.h"

struct ImDrawData;
struct ImFontAtlas;

namespace lumetta {

class engine_log;
class gl_program;

class ui_draw_gl {
public:
    // Null with the reason logged when the program does not build.
    static std::unique_ptr<ui_draw_gl> create(engine_log& log);
    ~ui_draw_gl();
    ui_draw_gl(const ui_draw_gl&) = delete;
    ui_draw_gl& operator=(const ui_draw_gl&) = delete;

    // The atlas's pixels into a texture (replacing the previous one), named as the atlas's texture id.
    void upload_font(ImFontAtlas& atlas);
    // Into whatever framebuffer is bound, over its whole size as the draw data's framebuffer scale gives it.
    void draw(const ImDrawData& data);

private:
    ui_draw_gl() = default;
    void set_up_state(const ImDrawData& data, int fb_width, int fb_height) const;
    void point_attributes(unsigned int first_vertex) const;

    std::unique_ptr<gl_program> m_program;
    GLint m_projection = -1;
    GLuint m_vao = 0, m_vertices = 0, m_indices = 0, m_font = 0;
    GLsizeiptr m_vertex_bytes = 0, m_index_bytes = 0;
};

}  // namespace lumetta
