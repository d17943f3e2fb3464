#include "platform/ui_render/ui_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/gl_api.h"
#include <imgui.h>
#include <imgui_internal.h>

#include "platform/engine_log.h"
#include "platform/scene/node.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/color_picker.h"
#include "platform/ui/image.h"
#include "platform/ui/joystick.h"
#include "platform/ui/label.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_root.h"
#include "platform/ui_render/ui_draw_gl.h"
#include "platform/ui_render/ui_glyph_atlas.h"
#include "platform/ui_render/ui_painter.h"

namespace lumetta {

namespace {
template <class T>
const T* running(const node& n) {
    const T* c = n.get<T>();
    return c && c->running() ? c : nullptr;
}

// Makes our ImGui context current for a scope and gives back whatever was current before (the
// window may run a context of its own). Ours is never left current outside a scope: Dear ImGui
// counts every allocation it makes, even outside a frame, in the current context, so a context
// left current after it was destroyed has those counts written into freed memory (another
// studio's nodes, the driver's state) by whatever allocates through Dear ImGui next.
class context_scope {
public:
    explicit context_scope(ImGuiContext* ours) : m_ours(ours), m_previous(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(ours);
    }
    ~context_scope() { ImGui::SetCurrentContext(m_previous == m_ours ? nullptr : m_previous); }
    context_scope(const context_scope&) = delete;
    context_scope& operator=(const context_scope&) = delete;

private:
    ImGuiContext* m_ours;
    ImGuiContext* m_previous;
};
}  // namespace

struct ui_renderer::impl {
    engine_log* log = nullptr;
    ImGuiContext* context = nullptr;
    std::unique_ptr<ui_draw_gl> gl;
    ui_glyph_atlas atlas;
    ui_paint_state state;
    double last_time_s = -1.0;

    ~impl() {
        if (!context) return;
        context_scope scope(context);
        gl.reset();
        ImGui::DestroyContext(context);
    }

    // shift_x (pixels) moves the node and its subtree sideways: a text field's scrolled label.
    // Not const: a text field settles its sideways scroll here, measured with the font this frame
    // is drawn with (a glyph typed since the last frame has only just been baked).
    void paint_node(ui_painter& p, node& n, float shift_x = 0.0f);
};

ui_renderer::ui_renderer() : m_impl(std::make_unique<impl>()) {}
ui_renderer::~ui_renderer() = default;

std::unique_ptr<ui_renderer> ui_renderer::create(engine_log& log, const std::filesystem::path& font_file,
                                                 const std::filesystem::path& font_checks) {
    std::unique_ptr<ui_renderer> r(new ui_renderer());
    impl& m = *r->m_impl;
    m.log = &log;
    m.atlas.remember_checks_in(font_checks);
    m.atlas.load(log, font_file);
    ImGuiContext* const previous = ImGui::GetCurrentContext();
    m.context = ImGui::CreateContext();  // made current when none was: put back what was
    ImGui::SetCurrentContext(previous);
    context_scope scope(m.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1, 1);
    m.gl = ui_draw_gl::create(log);
    if (!m.gl) {
        log.error("UI renderer: its GL program did not build");
        return nullptr;
    }
    io.BackendRendererName = "lumetta_ui_draw_gl";
    // Lists past 64k vertices are cut into commands with a vertex offset, which the drawer follows.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    return r;
}

void ui_renderer::impl::paint_node(ui_painter& p, node& n, float shift_x) {
    if (!n.active_self()) return;
    rect_area a = ui_area_screen(n);
    a.x += shift_x;
    const image* img = running<image>(n);
    const button* btn = running<button>(n);
    if (btn) p.paint_button_face(*btn, a, img != nullptr);
    if (img) p.paint(*img, a);
    if (btn) p.paint_button_state(*btn, a, img ? std::min(img->corner_radius * ui_scale(n), std::min(a.w, a.h) * 0.5f)
                                               : std::min(12.0f * ui_scale(n), a.h * 0.5f));
    if (const slider* s = running<slider>(n)) p.paint(*s);
    if (const toggle* t = running<toggle>(n)) p.paint(*t, a, n.id());
    if (const joystick* j = running<joystick>(n)) p.paint(*j, a);
    if (const color_picker* c = running<color_picker>(n)) p.paint(*c, a, img != nullptr);
    text_entry* entry = n.get<text_entry>();
    if (entry && !entry->running()) entry = nullptr;
    if (entry) {
        entry->keep_caret_in_view();
        p.paint(*entry, a, img != nullptr);
    }
    if (const label* l = running<label>(n)) p.paint(*l, a);

    const scroll_view* view = running<scroll_view>(n);
    if (view) p.push_clip(a);
    for (const auto& c : n.children()) {
        if (entry && entry->text_label && &entry->text_label->owner() == c.get()) {
            // The field's text, scrolled to keep the caret in view and cut at the field's text box.
            const float s = ui_scale(n);
            const rect_area box = entry->text_box_units();
            p.push_clip({box.x * s - 2.0f * s + shift_x, a.y, box.w * s + 4.0f * s, a.h});
            paint_node(p, *c, shift_x - entry->scroll_units() * s);
            p.pop_clip();
            continue;
        }
        paint_node(p, *c, shift_x);
    }
    if (view) {
        p.pop_clip();
        p.paint_scroll_bar(*view, a);
    }
}

float ui_renderer::text_width(std::string_view utf8, float size) const {
    const ImFont* font = m_impl->atlas.font();
    float em = 0.0f;  // the width in ems
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        if (n <= 0) break;
        p += n;
        const ImFontGlyph* g = font ? font->FindGlyphNoFallback(static_cast<ImWchar>(c)) : nullptr;
        em += g ? g->AdvanceX / font->FontSize : (c < 0x80 ? 0.5f : 1.0f);
    }
    return em * size;
}

void ui_renderer::draw(world& w, glm::ivec2 resolution, unsigned int target_fbo) {
    impl& m = *m_impl;
    if (resolution.x <= 0 || resolution.y <= 0) return;
    std::vector<ui_root*> roots;
    w.root().get_all_in_children(roots);
    roots.erase(std::remove_if(roots.begin(), roots.end(), [](ui_root* r) { return !r->running(); }), roots.end());
    if (roots.empty()) return;

    context_scope scope(m.context);
    ImGuiIO& io = ImGui::GetIO();

    // Glyphs first: a rebuild must happen outside a frame.
    const float scale = static_cast<float>(resolution.y) / 600.0f;
    const float bake_px = std::clamp(std::round(30.0f * scale), 14.0f, 96.0f);
    bool rebuild = m.atlas.wants_size(bake_px);
    for (ui_root* r : roots) rebuild = m.atlas.gather(r->owner()) || rebuild;
    if (rebuild) {
        if (!m.atlas.rebuild(*m.log, bake_px)) return;
        m.gl->upload_font(*ImGui::GetIO().Fonts);
        // The texture holds the glyphs now; the atlas's CPU copies (alpha and RGBA, 1.25 MB for a
        // Chinese interface) are remade by the next rebuild if one comes.
        ImGui::GetIO().Fonts->ClearTexData();
    }
    if (!m.atlas.font()) return;

    const double now = w.time_s();
    const float dt = m.last_time_s < 0.0 ? 1.0f / 60.0f : static_cast<float>(std::max(1e-4, now - m.last_time_s));
    m.last_time_s = now;
    io.DisplaySize = ImVec2(static_cast<float>(resolution.x), static_cast<float>(resolution.y));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = dt;

    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    ui_painter painter(list, *m.atlas.font(), static_cast<float>(resolution.y), scale, dt, now, m.state);
    for (ui_root* r : roots)
        for (node* panel : panels_in_stacking_order(r->owner())) m.paint_node(painter, *panel);
    ImGui::Render();

    glBindFramebuffer(GL_FRAMEBUFFER, target_fbo);
    glViewport(0, 0, resolution.x, resolution.y);
    m.gl->draw(*ImGui::GetDrawData());
    m.state.textures.drop_unused();
}

}  // namespace lumetta
