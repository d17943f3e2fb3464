/*
 * Renders one frame of Dear ImGui draw data through OpenGL, using GL objects built once up front.
 * draw() records the current GL state, sets its own, streams one command list after another
 * through a shared vertex and index buffer with a draw call per visible command, then puts the
 * recorded state back. The vertex array ties buffers and attribute layout together, so
 * set_up_state() only binds it, and point_attributes() moves the layout when a command starts at a
 * later vertex. Texture names travel inside ImTextureID: upload_font() writes the atlas's,
 * texture_of() reads them back.
 */
#include "platform/ui_render/ui_draw_gl.h"

#include <cstddef>
#include <cstdint>

#include <imgui.h>

#include "platform/engine_log.h"
#include "platform/render/gl_program.h"

namespace lumetta {

namespace {

// The vertex stage of Dear ImGui's back end word for word: the same product gives the same
// positions, so the same pixels are covered.
constexpr const char* vertex_source = R"(
layout(location = 0) in vec2 Position;
layout(location = 1) in vec2 UV;
layout(location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main() {
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

// Level 0 named: on a single-level texture the texel mix of an implicit lookup. ES keeps the back
// end's medium precision for the colour.
constexpr const char* fragment_source = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D Texture;
in vec2 Frag_UV;
in vec4 Frag_Color;
layout(location = 0) out vec4 Out_Color;
void main() {
    Out_Color = Frag_Color * textureLod(Texture, Frag_UV.st, 0.0);
}
)";

// What the draw changes, read before it and put back after.
struct saved_state {
    GLint active_texture = 0, program = 0, texture = 0, sampler = 0, array_buffer = 0, vertex_array = 0;
    GLint viewport[4] = {}, scissor_box[4] = {};
    GLint blend_src_rgb = 0, blend_dst_rgb = 0, blend_src_alpha = 0, blend_dst_alpha = 0;
    GLint blend_equation_rgb = 0, blend_equation_alpha = 0;
    GLboolean blend = GL_FALSE, cull_face = GL_FALSE, depth_test = GL_FALSE, stencil_test = GL_FALSE,
              scissor_test = GL_FALSE;

    void save() {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture);
        // Unit 0 has to be selected after the active unit is read and before the texture and
        // sampler are: both queries answer for whichever unit is active.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertex_array);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor_box);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blend_src_rgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blend_dst_rgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_src_alpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_dst_alpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blend_equation_rgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blend_equation_alpha);
        blend = glIsEnabled(GL_BLEND);
        cull_face = glIsEnabled(GL_CULL_FACE);
        depth_test = glIsEnabled(GL_DEPTH_TEST);
        stencil_test = glIsEnabled(GL_STENCIL_TEST);
        scissor_test = glIsEnabled(GL_SCISSOR_TEST);
    }

    // Relies on unit 0 being active, as save() left it, when the texture goes back; the caller's
    // active unit is therefore selected again only after that.
    void restore() const {
        glUseProgram(static_cast<GLuint>(program));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        glActiveTexture(static_cast<GLenum>(active_texture));
        glBindVertexArray(static_cast<GLuint>(vertex_array));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array_buffer));
        glBlendEquationSeparate(static_cast<GLenum>(blend_equation_rgb), static_cast<GLenum>(blend_equation_alpha));
        glBlendFuncSeparate(static_cast<GLenum>(blend_src_rgb), static_cast<GLenum>(blend_dst_rgb),
                            static_cast<GLenum>(blend_src_alpha), static_cast<GLenum>(blend_dst_alpha));
        enable(GL_BLEND, blend);
        enable(GL_CULL_FACE, cull_face);
        enable(GL_DEPTH_TEST, depth_test);
        enable(GL_STENCIL_TEST, stencil_test);
        enable(GL_SCISSOR_TEST, scissor_test);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissor_box[0], scissor_box[1], scissor_box[2], scissor_box[3]);
    }

    static void enable(GLenum cap, GLboolean on) {
        if (on) glEnable(cap);
        else glDisable(cap);
    }
};

// Undoes the cast made where a texture is handed to ImGui: the id is the GL name itself widened to
// pointer size, not an address.
GLuint texture_of(ImTextureID id) { return static_cast<GLuint>(reinterpret_cast<std::intptr_t>(id)); }

}  // namespace

// Returns before any buffer or vertex array exists when the program fails, so the destructor then
// finds only zero names to skip.
std::unique_ptr<ui_draw_gl> ui_draw_gl::create(engine_log& log) {
    std::unique_ptr<ui_draw_gl> d(new ui_draw_gl());
    d->m_program = gl_program::create(log, "ui", vertex_source, fragment_source);
    if (!d->m_program) return nullptr;
    d->m_projection = d->m_program->uniform("ProjMtx");
    d->m_program->bind_sampler("Texture", 0);
    GLint last_array_buffer = 0, last_vertex_array = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &last_array_buffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &last_vertex_array);
    glGenVertexArrays(1, &d->m_vao);
    glGenBuffers(1, &d->m_vertices);
    glGenBuffers(1, &d->m_indices);
    // The vertex array keeps the index buffer and the attribute layout for good.
    glBindVertexArray(d->m_vao);
    // Each attribute pointer captures the buffer bound to GL_ARRAY_BUFFER at the moment it is set,
    // so this bind must come before point_attributes().
    glBindBuffer(GL_ARRAY_BUFFER, d->m_vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->m_indices);
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    d->point_attributes(0);
    glBindVertexArray(static_cast<GLuint>(last_vertex_array));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(last_array_buffer));
    return d;
}

ui_draw_gl::~ui_draw_gl() {
    if (m_font) glDeleteTextures(1, &m_font);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_vertices) glDeleteBuffers(1, &m_vertices);
    if (m_indices) glDeleteBuffers(1, &m_indices);
}

void ui_draw_gl::upload_font(ImFontAtlas& atlas) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    GLint last_texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
    // Draw data built before this call may still carry the deleted name, so upload before building
    // the frame that uses the atlas.
    if (m_font) glDeleteTextures(1, &m_font);
    glGenTextures(1, &m_font);
    glBindTexture(GL_TEXTURE_2D, m_font);
    // One level, linear both ways (wrap left at repeat, as Dear ImGui's back end has it).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Zero means rows are exactly `width` pixels long; a length left over from another upload
    // would skew the atlas.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(m_font)));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last_texture));
}

// Needs m_vao and m_vertices bound: the pointers are stored in the one and refer to the other.
// Shifting all three attributes makes index 0 mean `first_vertex`. With a 20-byte ImDrawVert whose
// colour sits at byte 16, first_vertex 100 puts the colour pointer at 100 * 20 + 16 = 2016.
void ui_draw_gl::point_attributes(unsigned int first_vertex) const {
    const auto at = [first_vertex](std::size_t field) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first_vertex * sizeof(ImDrawVert) + field));
    };
    constexpr GLsizei stride = sizeof(ImDrawVert);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, uv)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(ImDrawVert, col)));
}

// Runs at the start of a draw and again on a reset command. It sets neither the attribute pointers
// nor the scissor box; draw() looks after both.
void ui_draw_gl::set_up_state(const ImDrawData& data, int fb_width, int fb_height) const {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends by source alpha, while alpha accumulates as coverage: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 * (1 - 0.5) = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, fb_width, fb_height);
    const float L = data.DisplayPos.x;
    const float R = data.DisplayPos.x + data.DisplaySize.x;
    const float T = data.DisplayPos.y;
    const float B = data.DisplayPos.y + data.DisplaySize.y;
    // Each inner row is a column of the matrix, as GL reads it without a transpose. The display
    // rectangle maps to -1..1 with y flipped: for position (0, 0) and size 800 x 600, x = 400
    // gives 0, y = 0 gives 1 and y = 600 gives -1.
    const float projection[4][4] = {
        {2.0f / (R - L), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (T - B), 0.0f, 0.0f},
        {0.0f, 0.0f, -1.0f, 0.0f},
        {(R + L) / (L - R), (T + B) / (B - T), 0.0f, 1.0f},
    };
    m_program->use();
    glUniformMatrix4fv(m_projection, 1, GL_FALSE, &projection[0][0]);
    glBindSampler(0, 0);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
}

void ui_draw_gl::draw(const ImDrawData& data) {
    // Minimised or not yet sized: nothing to draw into.
    const int fb_width = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
    // In framebuffer pixels: 1280 x 720 at scale 1.5 gives 1920 x 1080. The return below comes
    // before save(), so an empty frame makes no GL call.
    const int fb_height = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
    if (fb_width <= 0 || fb_height <= 0 || data.CmdListsCount == 0) return;

    saved_state saved;
    saved.save();
    set_up_state(data, fb_width, fb_height);

    const ImVec2 clip_off = data.DisplayPos;
    const ImVec2 clip_scale = data.FramebufferScale;
    GLuint bound_texture = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        const auto vertex_bytes = static_cast<GLsizeiptr>(list.VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert));
        const auto index_bytes = static_cast<GLsizeiptr>(list.IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx));
        // The buffers only grow, and m_vertex_bytes is the allocated size, not the bytes in use:
        // lists of 1000, 400 and 1200 bytes allocate at the first and the third.
        if (m_vertex_bytes < vertex_bytes) {
            m_vertex_bytes = vertex_bytes;
            glBufferData(GL_ARRAY_BUFFER, m_vertex_bytes, nullptr, GL_STREAM_DRAW);
        }
        if (m_index_bytes < index_bytes) {
            m_index_bytes = index_bytes;
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, m_index_bytes, nullptr, GL_STREAM_DRAW);
        }
        // Each list overwrites the one before from offset 0. GL behaves as if commands ran in
        // order, so earlier draw calls still read the earlier contents.
        glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, list.VtxBuffer.Data);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, index_bytes, list.IdxBuffer.Data);

        unsigned int first_vertex = 0;  // where the attributes point now
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                // set_up_state() leaves the attribute pointers alone and an earlier callback may
                // have moved them, so they are set again for the current first vertex; a zero
                // bound_texture makes the next command bind its own.
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    set_up_state(data, fb_width, fb_height);
                    bound_texture = 0;
                    point_attributes(first_vertex);
                } else {
                    // bound_texture and first_vertex are not refreshed after this, so a callback
                    // that changes GL bindings has to be followed by a reset command.
                    cmd.UserCallback(&list, &cmd);
                }
                continue;
            }
            if (cmd.ElemCount == 0) continue;
            // ClipRect holds left, top, right and bottom in display coordinates. The result is in
            // framebuffer pixels, still counted from the top: left 110 with DisplayPos 10 and
            // scale 2 becomes 200.
            const ImVec2 clip_min((cmd.ClipRect.x - clip_off.x) * clip_scale.x, (cmd.ClipRect.y - clip_off.y) * clip_scale.y);
            const ImVec2 clip_max((cmd.ClipRect.z - clip_off.x) * clip_scale.x, (cmd.ClipRect.w - clip_off.y) * clip_scale.y);
            if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) continue;
            // GL counts rows from the bottom.
            glScissor(static_cast<int>(clip_min.x), static_cast<int>(static_cast<float>(fb_height) - clip_max.y),
                      static_cast<int>(clip_max.x - clip_min.x), static_cast<int>(clip_max.y - clip_min.y));
            const GLuint texture = texture_of(cmd.GetTexID());
            if (texture != bound_texture || bound_texture == 0) {
                glBindTexture(GL_TEXTURE_2D, texture);
                bound_texture = texture;
            }
            // WebGL 2 has no base-vertex draw: a command past the 16-bit index range moves the
            // attributes to its first vertex instead.
            if (cmd.VtxOffset != first_vertex) {
                first_vertex = cmd.VtxOffset;
                point_attributes(first_vertex);
            }
            // IdxOffset counts indices but GL wants bytes: offset 300 with 16-bit indices is byte
            // 600.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
        }
        // The next list assumes its attributes start at vertex 0, and the vertex array would
        // otherwise carry the shifted pointers into the next draw() as well.
        if (first_vertex != 0) point_attributes(0);
    }
    saved.restore();
}

}  // namespace lumetta
