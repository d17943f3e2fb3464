#include "app/studio_view.h"

#ifdef LUMETTA_WITH_GL
#include "app/studio_app.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/ui_render/ui_renderer.h"

namespace lumetta {

studio_view::studio_view(studio_app& app) : m_app(app) {}

std::unique_ptr<studio_view> studio_view::create(studio_app& app, bool headless, std::string& error) {
    std::unique_ptr<studio_view> view(new studio_view(app));
    if (headless) {
        view->m_context = gl_context::create_headless(app.log(), error);
        if (!view->m_context) return nullptr;
        app.log().info("headless GL: " + view->m_context->description());
    }
    view->m_renderer = renderer::create(app.log(), error);
    if (!view->m_renderer) return nullptr;
    // Without its font the interface can't be drawn; the 3D view still works.
    view->m_ui = ui_renderer::create(app.log(), app.services().folders.assets / "fonts" / "studio_font.ttf");
    return view;
}

studio_view::~studio_view() {
    m_ui.reset();
    m_renderer.reset();  // before the context goes
    m_context.reset();
}

void studio_view::render(bool scene_only) {
    const glm::ivec2 res = m_app.services().screen.resolution();
    m_renderer->render(m_app.scene(), res);
    if (scene_only) return;
    if (m_ui) m_ui->draw(m_app.scene(), res, m_renderer->screen_framebuffer());
    if (m_overlay) m_overlay(m_renderer->screen_framebuffer(), res);
}

bool studio_view::shot(const std::filesystem::path& file, bool scene_only, std::string& error) {
    render(scene_only);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!m_renderer->capture_png(file, error)) return false;
    m_app.log().info("shot " + file.string());
    return true;
}

unsigned int studio_view::framebuffer() const { return m_renderer->screen_framebuffer(); }
glm::ivec2 studio_view::size() const { return m_renderer->screen_size(); }

}  // namespace lumetta

#else  // a build without GL has no view

namespace lumetta {
class gl_context {};
class renderer {};
class ui_renderer {};
studio_view::studio_view(studio_app& app) : m_app(app) {}
std::unique_ptr<studio_view> studio_view::create(studio_app&, bool, std::string& error) {
    error = "this build has no renderer";
    return nullptr;
}
studio_view::~studio_view() = default;
void studio_view::render(bool) {}
bool studio_view::shot(const std::filesystem::path&, bool, std::string& error) {
    error = "this build has no renderer";
    return false;
}
unsigned int studio_view::framebuffer() const { return 0; }
glm::ivec2 studio_view::size() const { return {0, 0}; }
}  // namespace lumetta

#endif
