#include "app/studio_view.h"

#ifdef LUMETTA_WITH_GL
#include "app/studio_app.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/node.h"
#include "platform/scene/render_components.h"
#include "platform/ui_render/ui_renderer.h"

namespace lumetta {

namespace {
// A bit position in a camera's culling mask, not a mask itself: shot() shifts 1 by it, which gives
// 32.
constexpr unsigned gizmo_layer = 5;  // light rings and lines
}  // namespace

namespace {
// Shared by render(), which prepares the photo programs, and capture_scene(), which uses them; the
// two must agree or the preparation is for the wrong sample count.
constexpr int photo_msaa_samples = 4;
}  // namespace

studio_view::studio_view(studio_app& app) : m_app(app) {}

// The context has to come first, since the renderer makes its GL objects in whichever context is
// current. A missing context or renderer ends creation with null, and the half-built view is
// destroyed on return. A missing interface is accepted, so m_ui may be null afterwards.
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
    view->m_ui = ui_renderer::create(app.log(), app.services().folders.assets / "fonts" / "studio_font.ttf",
                                      app.services().folders.data / "font_checks");
    // The callback keeps a bare pointer to the interface renderer, so it must not outlive m_ui;
    // the destructor clears it first. Without an interface renderer it is left as it was.
    if (ui_renderer* ui = view->m_ui.get())
        app.services().render.text_width = [ui](std::string_view utf8, float size) { return ui->text_width(utf8, size); };
    return view;
}

// Uses m_app, so the studio must outlive its view.
studio_view::~studio_view() {
    m_app.services().render.text_width = nullptr;  // it measures with the font that goes here
    m_ui.reset();
    m_renderer.reset();  // before the context goes
    m_context.reset();
}

// With scene_only the function returns before the interface, the overlay and the frame_drawn
// report, so such a pass is not reported as a shown frame.
void studio_view::render(bool scene_only) {
    const glm::ivec2 res = m_app.services().screen.resolution();
    // Once the studio shows, its next frame also readies the photo's programs: the first photo
    // then costs what the later ones do, not a third more.
    if (!m_photo_programs_asked && m_app.services().render.frames_drawn == 1) {
        m_renderer->prepare_photos(photo_msaa_samples, m_app.services().screen.native_size());
        // Keeps the request to a single one, even if several renders happen while frames_drawn
        // still reads 1.
        m_photo_programs_asked = true;
    }
    m_renderer->render(m_app.scene(), res);
    if (scene_only) return;
    if (m_ui) m_ui->draw(m_app.scene(), res, m_renderer->screen_framebuffer());
    if (m_overlay) m_overlay(m_renderer->screen_framebuffer(), res);
    m_app.services().render.frame_drawn(res);
}

// The sample count is a setting of the renderer shared with the live view, so the old value is put
// back whether or not the photo succeeded. `take` reports through the same error string, and its
// result is passed back through render_photo.
bool studio_view::capture_scene(const render_services::scene_taker& take, std::string& error) {
    // A photo is worth the anti-aliasing (about twice a frame's cost); the live view is not.
    const glm::ivec2 size = m_app.services().screen.resolution();
    const int samples = m_renderer->msaa_samples();
    m_renderer->set_msaa_samples(photo_msaa_samples);
    const bool ok = m_renderer->render_photo(
        m_app.scene(), size, [&](const renderer::rows_reader& rows) { return take(size, rows, error); }, error);
    m_renderer->set_msaa_samples(samples);
    return ok;
}

bool studio_view::capture_screen(std::vector<std::uint8_t>& rgba_bottom_up, glm::ivec2& size, std::string& error) {
    render(false);
    // Set before the pixels are checked, so the caller's size changes even when the capture fails.
    size = m_renderer->screen_size();
    rgba_bottom_up = m_renderer->read_screen_rgba();
    if (rgba_bottom_up.empty()) {
        error = "the renderer drew no frame";
        return false;
    }
    return true;
}

bool studio_view::render_camera_now(camera& cam, std::string& error) {
    if (!cam.target) {
        error = "the camera on '" + cam.owner().path() + "' has no render target";
        return false;
    }
    // The target's own counter is the proof of drawing: if it reads 7 before and still 7 after the
    // render, this camera was skipped or failed.
    const std::uint64_t before = cam.target->rendered_frames;
    cam.render_once_requested = true;
    render(true);
    if (cam.target && cam.target->rendered_frames != before) return true;
    // Withdraws the request, or a later ordinary render could still carry it out after the caller
    // was told it failed.
    cam.render_once_requested = false;
    error = "the camera on '" + cam.owner().path() + "' was not drawn (see the renderer's errors)";
    return false;
}

bool studio_view::render_subject_now(camera& cam, const node& subject, std::string& error) {
    return m_renderer->render_subject(m_app.scene(), cam, subject, error);
}

bool studio_view::rehearse_subject_now(camera& cam, const node& subject, std::string& error) {
    return m_renderer->render_subject(m_app.scene(), cam, subject, error, renderer::subject_pass::rehearsal);
}

void studio_view::install_render_services(engine& e, std::function<studio_view*()> view, bool draws_every_frame) {
    // Asks for the view on each call instead of storing the pointer, so a view made later or
    // replaced is picked up. Every callback below copies this lambda, and with it `view`, so
    // whatever `view` captures must stay valid as long as the engine's callbacks do.
    auto need = [view](std::string& error) {
        studio_view* v = view();
        if (!v) error = "no renderer";
        return v;
    };
    render_services& r = e.render;
    r.draws_every_frame = draws_every_frame;
    r.capture_scene = [need](const render_services::scene_taker& take, std::string& error) {
        studio_view* v = need(error);
        // The null check short-circuits, leaving "no renderer" as the error.
        return v && v->capture_scene(take, error);
    };
    r.capture_screen = [need](std::vector<std::uint8_t>& rgba, glm::ivec2& size, std::string& error) {
        studio_view* v = need(error);
        return v && v->capture_screen(rgba, size, error);
    };
    r.render_camera_now = [need](camera& cam, std::string& error) {
        studio_view* v = need(error);
        return v && v->render_camera_now(cam, error);
    };
    r.render_subject_now = [need](camera& cam, const node& subject, std::string& error) {
        studio_view* v = need(error);
        return v && v->render_subject_now(cam, subject, error);
    };
    r.rehearse_subject_now = [need](camera& cam, const node& subject, std::string& error) {
        studio_view* v = need(error);
        return v && v->rehearse_subject_now(cam, subject, error);
    };
}

// Changes the cameras' masks only for the one render, remembering each old value beside its
// camera.
bool studio_view::shot(const std::filesystem::path& file, bool scene_only, std::string& error) {
    // The scene alone is shown as a photo would show it: without the gizmos' layer either.
    std::vector<std::pair<camera*, std::uint32_t>> masks;
    if (scene_only) {
        std::vector<camera*> cams;
        m_app.scene().root().get_all_in_children(cams);
        for (camera* c : cams) {
            masks.emplace_back(c, c->culling_mask);
            // Clears bit 5 and leaves the other layers alone: a mask of 0xFF becomes 0xDF.
            c->culling_mask &= ~(1u << gizmo_layer);
        }
    }
    render(scene_only);
    // Restored before the file is written, so the early return on a failed write can't leave the
    // gizmos hidden.
    for (auto& [c, mask] : masks) c->culling_mask = mask;
    // A script names where its picture goes; a folder that isn't there is its mistake, not ours to make.
    if (!m_renderer->capture_png(file, error)) return false;
    m_app.log().info("shot " + file.string());
    return true;
}

unsigned int studio_view::framebuffer() const { return m_renderer->screen_framebuffer(); }
glm::ivec2 studio_view::size() const { return m_renderer->screen_size(); }

}  // namespace lumetta

#else  // a build without GL has no view

namespace lumetta {
// Empty definitions are enough here: the view's unique_ptr members need complete types where its
// constructor and destructor are compiled.
class gl_context {};
class renderer {};
class ui_renderer {};
// Only the GL build draws with these.
studio_view::studio_view(studio_app& app) : m_app(app) {
    (void)m_app;
    (void)m_photo_programs_asked;
}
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
bool studio_view::capture_screen(std::vector<std::uint8_t>&, glm::ivec2&, std::string& error) {
    error = "this build has no renderer";
    return false;
}
bool studio_view::capture_scene(const render_services::scene_taker&, std::string& error) {
    error = "this build has no renderer";
    return false;
}
bool studio_view::render_camera_now(camera&, std::string& error) {
    error = "this build has no renderer";
    return false;
}
bool studio_view::render_subject_now(camera&, const node&, std::string& error) {
    error = "this build has no renderer";
    return false;
}
bool studio_view::rehearse_subject_now(camera&, const node&, std::string& error) {
    error = "this build has no renderer";
    return false;
}
// Leaves the engine's render callbacks and draws_every_frame untouched, so `view` is never called.
void studio_view::install_render_services(engine&, std::function<studio_view*()>, bool) {}
}  // namespace lumetta

#endif
