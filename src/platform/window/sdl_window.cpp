/*
 * Owns one SDL window together with its GL context and shows finished pictures in it. create()
 * builds both in a fixed order and returns null if a required step fails; after that a frame is
 * blit(), optional drawing on top, then swap(). The drawable's size in pixels and the window's in
 * points are asked of SDL at each use, so a resize needs no bookkeeping here. Both conversions
 * between picture and window coordinates build a letterboxed_view from those two sizes.
 */
#include "platform/window/sdl_window.h"

#include <algorithm>
#include <cmath>

#include "platform/engine_log.h"
#include "platform/window/letterbox_blit.h"

namespace lumetta {

std::unique_ptr<sdl_window> sdl_window::create(engine_log& log, const options& opts, std::string& error) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video cannot start: ") + SDL_GetError();
        log.error("sdl_window: " + error);
        return nullptr;
    }
    // SDL reads these attributes while it creates the window and the context, so they must be set
    // before either call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene has its own depth buffers; the window's only shows the finished picture.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    const glm::ivec2 size = opts.size.value_or(opts.default_size);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opts.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= opts.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // From here the object owns the handles: an early return below runs the destructor, which
    // frees whatever had been made by then.
    auto w = std::unique_ptr<sdl_window>(new sdl_window());
    w->m_log = &log;
    // A side below 1 is raised to 1, so a requested 0x720 opens as 1x720.
    w->m_window = SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(1, size.x), std::max(1, size.y), flags);
    if (!w->m_window) {
        error = std::string("SDL cannot open a window: ") + SDL_GetError();
        log.error("sdl_window: " + error);
        return nullptr;
    }
    w->m_context = SDL_GL_CreateContext(w->m_window);
    if (!w->m_context) {
        error = std::string("no OpenGL 3.3 core context for the window: ") + SDL_GetError();
        log.error("sdl_window: " + error);
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(w->m_window, w->m_context) != 0) {
        error = std::string("cannot make the window's GL context current: ") + SDL_GetError();
        log.error("sdl_window: " + error);
        return nullptr;
    }
    // Some servers (Xvfb among them) refuse a swap interval; the window works without one.
    if (SDL_GL_SetSwapInterval(opts.vsync ? 1 : 0) != 0 && opts.vsync) SDL_GL_SetSwapInterval(0);
    const glm::ivec2 d = w->drawable_size();
    // glGetString needs a current context and may return null, which is logged as "?".
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    log.info("sdl_window: " + std::to_string(d.x) + "x" + std::to_string(d.y) + " drawable, " +
             (renderer ? renderer : "?") + " / " + (version ? version : "?"));
    return w;
}

sdl_window::~sdl_window() {
    // The context goes before the window it was created for.
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    // Video stays initialised: other windows (and tests opening one after another) share it.
}

bool sdl_window::make_current() { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }

glm::ivec2 sdl_window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return {w, h};
}

glm::ivec2 sdl_window::window_size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return {w, h};
}

void sdl_window::poll_events(const std::function<void(const SDL_Event&)>& callback) {
    SDL_Event e;
    // The queue is drained even with an empty callback; the events are then dropped.
    while (SDL_PollEvent(&e))
        if (callback) callback(e);
}

void sdl_window::blit(GLuint src_fbo, glm::ivec2 src_size) { m_picture = blit_letterboxed(src_fbo, src_size, drawable_size()); }

void sdl_window::swap() { SDL_GL_SwapWindow(m_window); }

void sdl_window::set_text_input_area(glm::vec2 picture_min, glm::vec2 picture_max, glm::ivec2 src_size) {
    const letterboxed_view view{src_size, drawable_size(), window_size()};
    // Window coordinates run top-down: the picture's top-left corner is (min x, max y).
    const glm::vec2 top_left = view.to_pointer({picture_min.x, picture_max.y});
    const glm::vec2 bottom_right = view.to_pointer({picture_max.x, picture_min.y});
    // Rounds outwards so the whole box stays covered: x from 10.4 to 20.2 gives r.x = 10 and r.w =
    // 21 - 10 = 11.
    SDL_Rect r{static_cast<int>(std::floor(top_left.x)), static_cast<int>(std::floor(top_left.y)), 0, 0};
    r.w = static_cast<int>(std::ceil(bottom_right.x)) - r.x;
    r.h = static_cast<int>(std::ceil(bottom_right.y)) - r.y;
    // The stored rectangle starts as all zeros, so a first box that comes out as all zeros is not
    // sent either.
    if (r.x == m_text_input_rect.x && r.y == m_text_input_rect.y && r.w == m_text_input_rect.w &&
        r.h == m_text_input_rect.h)
        return;
    m_text_input_rect = r;
    SDL_SetTextInputRect(&m_text_input_rect);
}

std::optional<glm::vec2> sdl_window::window_to_picture(glm::vec2 p, glm::ivec2 src_size) const {
    return letterboxed_view{src_size, drawable_size(), window_size()}.to_picture(p);
}

}  // namespace lumetta
