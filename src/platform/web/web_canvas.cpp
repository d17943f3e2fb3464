#include "platform/web/web_canvas.h"

#include <cmath>

#include <emscripten/html5.h>

#include "platform/engine_log.h"
#include "platform/window/letterbox.h"
#include "platform/window/letterbox_blit.h"

namespace lumetta {

namespace {

using event_kind = web_canvas::input_event::kind;

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto& canvas = *static_cast<web_canvas*>(user);
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    web_canvas::input_event ev;
    ev.css = {static_cast<float>(e->targetX), static_cast<float>(e->targetY)};
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        canvas.m_mouse_down = true;
        ev.what = event_kind::pointer_down;
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
        if (!canvas.m_mouse_down) return EM_FALSE;
        canvas.m_mouse_down = false;
        ev.what = event_kind::pointer_up;
    } else {
        if (!canvas.m_mouse_down) return EM_FALSE;
        ev.what = event_kind::pointer_move;
    }
    canvas.emit(ev);
    return EM_TRUE;
}

EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto& canvas = *static_cast<web_canvas*>(user);
    int down = 0;
    for (int i = 0; i < e->numTouches; ++i)
        if (type != EMSCRIPTEN_EVENT_TOUCHEND && type != EMSCRIPTEN_EVENT_TOUCHCANCEL) ++down;
        else if (!e->touches[i].isChanged) ++down;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        web_canvas::input_event ev;
        ev.css = {static_cast<float>(t.targetX), static_cast<float>(t.targetY)};
        // The first finger drives the pointer; a later finger's press is reported with the count, so
        // that look-around can ignore two-finger gestures.
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            ev.what = event_kind::pointer_down;
            if (!canvas.m_finger) canvas.m_finger = t.identifier;
            ev.touches = std::max(canvas.m_finger == t.identifier ? 1 : 2, down);
        } else if (canvas.m_finger != t.identifier) {
            continue;
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            ev.what = event_kind::pointer_move;
        } else {
            canvas.m_finger.reset();
            ev.what = event_kind::pointer_up;
        }
        canvas.emit(ev);
    }
    return EM_TRUE;  // no emulated mouse events after a touch
}

EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void* user) {
    auto& canvas = *static_cast<web_canvas*>(user);
    if (e->deltaY == 0.0) return EM_FALSE;
    web_canvas::input_event ev;
    ev.what = event_kind::wheel;
    ev.css = {static_cast<float>(e->mouse.targetX), static_cast<float>(e->mouse.targetY)};
    // The page scrolls down for a positive delta; a notch is about 100 pixels or 3 lines.
    const double per_notch = e->deltaMode == DOM_DELTA_PIXEL ? 100.0 : e->deltaMode == DOM_DELTA_LINE ? 3.0 : 1.0;
    ev.notches = static_cast<float>(-e->deltaY / per_notch);
    canvas.emit(ev);
    return EM_TRUE;
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto& canvas = *static_cast<web_canvas*>(user);
    web_canvas::input_event ev;
    ev.key = e->key;
    ev.ctrl = e->ctrlKey || e->metaKey;
    ev.shift = e->shiftKey;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (e->repeat && ev.key != "Backspace") return EM_FALSE;
        ev.what = event_kind::key_down;
        canvas.emit(ev);
        // A printable character is also typed text (the focused entry field takes it).
        if (ev.key.size() >= 1 && ev.key.size() <= 4 && !e->ctrlKey && !e->metaKey && !e->altKey &&
            static_cast<unsigned char>(ev.key[0]) >= 0x20 && ev.key.find_first_of("\x7f") == std::string::npos &&
            (ev.key.size() == 1 || static_cast<unsigned char>(ev.key[0]) >= 0x80)) {
            web_canvas::input_event text;
            text.what = event_kind::text;
            text.key = ev.key;
            canvas.emit(text);
        }
        // The page keeps its own keys (reload, zoom) but the ones the studio uses.
        const bool undo = ev.ctrl && (ev.key == "z" || ev.key == "Z");
        return ev.key == "Backspace" || ev.key == "F12" || undo ? EM_TRUE : EM_FALSE;
    }
    ev.what = event_kind::key_up;
    canvas.emit(ev);
    return EM_FALSE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void* user) {
    auto& canvas = *static_cast<web_canvas*>(user);
    canvas.m_mouse_down = false;
    canvas.m_finger.reset();
    web_canvas::input_event ev;
    ev.what = event_kind::focus_lost;
    canvas.emit(ev);
    return EM_FALSE;
}

}  // namespace

std::unique_ptr<web_canvas> web_canvas::create(engine_log& log, const std::string& selector, std::string& error) {
    auto c = std::unique_ptr<web_canvas>(new web_canvas());
    c->m_selector = selector;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    // The scene has its own depth buffers and anti-aliasing; the canvas only shows the picture.
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(selector.c_str(), &attrs);
    if (ctx <= 0) {
        error = "the browser gives no WebGL 2 context on " + selector + " (error " + std::to_string(ctx) + ")";
        log.error("web_canvas: " + error);
        return nullptr;
    }
    c->m_context = static_cast<int>(ctx);
    if (emscripten_webgl_make_context_current(ctx) != EMSCRIPTEN_RESULT_SUCCESS) {
        error = "the WebGL 2 context cannot be made current";
        log.error("web_canvas: " + error);
        return nullptr;
    }
    // Half-float colour targets, which the renderer draws the HDR scene into.
    emscripten_webgl_enable_extension(ctx, "EXT_color_buffer_float");
    emscripten_webgl_enable_extension(ctx, "EXT_color_buffer_half_float");
    emscripten_webgl_enable_extension(ctx, "OES_texture_float_linear");
    c->fit_to_page();
    const char* target = c->m_selector.c_str();
    web_canvas* self = c.get();
    emscripten_set_mousedown_callback(target, self, EM_TRUE, on_mouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, on_mouse);
    emscripten_set_wheel_callback(target, self, EM_TRUE, on_wheel);
    emscripten_set_touchstart_callback(target, self, EM_TRUE, on_touch);
    emscripten_set_touchmove_callback(target, self, EM_TRUE, on_touch);
    emscripten_set_touchend_callback(target, self, EM_TRUE, on_touch);
    emscripten_set_touchcancel_callback(target, self, EM_TRUE, on_touch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on_key);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on_blur);
    log.info("web_canvas: WebGL 2 on " + selector + ", " + std::to_string(c->m_drawable.x) + "x" +
             std::to_string(c->m_drawable.y) + " pixels");
    return c;
}

web_canvas::~web_canvas() {
    const char* target = m_selector.c_str();
    emscripten_set_mousedown_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_wheel_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchstart_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    if (m_context > 0) emscripten_webgl_destroy_context(m_context);
}

glm::ivec2 web_canvas::fit_to_page() {
    double w = 0.0, h = 0.0;
    emscripten_get_element_css_size(m_selector.c_str(), &w, &h);
    const double ratio = emscripten_get_device_pixel_ratio();
    m_css_size = {static_cast<float>(w), static_cast<float>(h)};
    const glm::ivec2 pixels{std::max(1, static_cast<int>(std::lround(w * ratio))),
                            std::max(1, static_cast<int>(std::lround(h * ratio)))};
    if (pixels != m_drawable) {
        emscripten_set_canvas_element_size(m_selector.c_str(), pixels.x, pixels.y);
        m_drawable = pixels;
    }
    return m_drawable;
}

void web_canvas::blit(GLuint src_fbo, glm::ivec2 src_size) { blit_letterboxed(src_fbo, src_size, m_drawable); }

std::optional<glm::vec2> web_canvas::css_to_picture(glm::vec2 p, glm::ivec2 src_size) const {
    return letterboxed_view{src_size, m_drawable, m_css_size}.to_picture(p);
}

glm::vec2 web_canvas::picture_to_css(glm::vec2 picture, glm::ivec2 src_size) const {
    return letterboxed_view{src_size, m_drawable, m_css_size}.to_pointer(picture);
}

}  // namespace lumetta
