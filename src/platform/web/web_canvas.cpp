#include "platform/web/web_canvas.h"

#include <cmath>

#include <emscripten/em_js.h>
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
    // While an input method composes, the keys (Backspace and Enter too) edit its composition: they
    // are its own, and default actions must go on for it to work.
    if (e->keyCode == 229 || ev.key == "Process") return EM_FALSE;
    ev.ctrl = e->ctrlKey || e->metaKey;
    ev.shift = e->shiftKey;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        // Held editing keys repeat, as in any text field; other keys act once per press.
        const bool edits = ev.key == "Backspace" || ev.key == "Delete" || ev.key == "ArrowLeft" ||
                           ev.key == "ArrowRight" || ev.key == "Home" || ev.key == "End";
        if (e->repeat && !edits) return EM_FALSE;
        ev.what = event_kind::key_down;
        canvas.emit(ev);
        // The page keeps its own keys (reload, zoom, paste into the text field) but the ones the
        // studio uses. Typed characters are not taken here: the text field's input delivers them.
        const bool undo = ev.ctrl && (ev.key == "z" || ev.key == "Z");
        return ev.key == "Backspace" || ev.key == "F12" || undo ? EM_TRUE : EM_FALSE;
    }
    ev.what = event_kind::key_up;
    canvas.emit(ev);
    return EM_FALSE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent* e, void* user) {
    auto& canvas = *static_cast<web_canvas*>(user);
    // The window's capture hears every element's blur too. The page's own text field blurs
    // whenever a tap on a focused entry refocuses it (to reopen a phone's keyboard): that is no
    // loss of focus, and treating it as one dropped the tap itself (no caret move, no double tap).
    if (canvas.is_text_field(e->id)) return EM_FALSE;
    canvas.m_mouse_down = false;
    canvas.m_finger.reset();
    web_canvas::input_event ev;
    ev.what = event_kind::focus_lost;
    canvas.emit(ev);
    return EM_FALSE;
}

// ---- the page's text field ----
// (EM_JS names its parameters from their text: function pointers go by a type name.)
using text_callback = void (*)(void*, const char*);
using erase_callback = void (*)(void*);
using copy_callback = const char* (*)(void*, int);

void on_field_text(void* user, const char* utf8) {
    web_canvas::input_event ev;
    ev.what = event_kind::text;
    ev.key = utf8;
    static_cast<web_canvas*>(user)->emit(ev);
}

const char* on_field_copy(void* user, int cut) { return static_cast<web_canvas*>(user)->copy_for_page(cut != 0); }

void on_field_erase(void* user) {
    web_canvas::input_event ev;
    ev.what = event_kind::key_down;
    ev.key = "Backspace";
    static_cast<web_canvas*>(user)->emit(ev);
    ev.what = event_kind::key_up;
    static_cast<web_canvas*>(user)->emit(ev);
}

// The field holds nothing but a composition in progress: whatever is committed into it (an input
// method's result, a typed character, a paste) is sent on and the field emptied. During a
// composition its input events carry the unfinished text and are left alone; a composition that is
// cancelled ends empty and sends nothing. Browsers differ in whether an input event follows
// compositionend, so both send, and the emptied field makes the second send nothing.
// Copy and cut take the studio entry's selection, not the (empty) field's. Chromium runs them with
// nothing selected in the field; WebKit only once beforecopy and beforecut are cancelled.
EM_JS(int, web_text_field_attach, (const char* selector, void* canvas, text_callback on_text, erase_callback on_erase,
                                   copy_callback on_copy), {
    const field = document.querySelector(UTF8ToString(selector));
    if (!field) return 0;
    let composing = false;
    const send = () => {
        const text = field.value;
        field.value = "";
        if (!text) return;
        const n = lengthBytesUTF8(text) + 1;
        const p = _malloc(n);
        stringToUTF8(text, p, n);
        try { wasmTable.get(on_text)(canvas, p); } finally { _free(p); }
    };
    // A composition in progress is the field's own text: the browser copies and cuts it as usual.
    const clip = (e, cut) => {
        if (composing) return;
        e.preventDefault();
        const text = UTF8ToString(wasmTable.get(on_copy)(canvas, cut));
        if (text) e.clipboardData.setData("text/plain", text);
    };
    const listeners = {
        compositionstart: () => { composing = true; field.classList.add("composing"); },
        compositionend: () => { composing = false; field.classList.remove("composing"); send(); },
        input: (e) => { if (!composing && !e.isComposing) send(); },
        // A phone keyboard's Backspace may come without a key event of its own, as an edit of the
        // (empty) field.
        beforeinput: (e) => {
            if (composing || e.isComposing || e.inputType !== "deleteContentBackward" || field.value !== "") return;
            e.preventDefault();
            wasmTable.get(on_erase)(canvas);
        },
        beforecopy: (e) => { if (!composing) e.preventDefault(); },
        beforecut: (e) => { if (!composing) e.preventDefault(); },
        copy: (e) => clip(e, 0),
        cut: (e) => clip(e, 1),
    };
    for (const type in listeners) field.addEventListener(type, listeners[type]);
    field.lumettaListeners = listeners;
    return 1;
});

EM_JS(void, web_text_field_detach, (const char* selector), {
    const field = document.querySelector(UTF8ToString(selector));
    if (!field || !field.lumettaListeners) return;
    for (const type in field.lumettaListeners) field.removeEventListener(type, field.lumettaListeners[type]);
    delete field.lumettaListeners;
    field.blur();
});

EM_JS(void, web_text_field_place, (const char* selector, float left, float top, float width, float height), {
    const style = document.querySelector(UTF8ToString(selector)).style;
    style.left = left + "px";
    style.top = top + "px";
    style.width = width + "px";
    style.height = height + "px";
    // Never under 16 px: a phone zooms the page into a field with smaller text.
    style.fontSize = Math.max(16, Math.round(height * 0.42)) + "px";
});

// `again`: blur first, so that a tap on a field that already has the focus reopens the phone's
// keyboard the user closed.
EM_JS(void, web_text_field_focus, (const char* selector, int again), {
    const field = document.querySelector(UTF8ToString(selector));
    if (again && document.activeElement === field) field.blur();
    if (document.activeElement !== field) field.focus({ preventScroll: true });
});

EM_JS(void, web_text_field_blur, (const char* selector), {
    const field = document.querySelector(UTF8ToString(selector));
    field.blur();
    field.value = "";
});

}  // namespace

std::unique_ptr<web_canvas> web_canvas::create(engine_log& log, const std::string& selector, const std::string& text_field,
                                               std::string& error) {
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
    if (!web_text_field_attach(text_field.c_str(), c.get(), on_field_text, on_field_erase, on_field_copy)) {
        error = "the page has no text field " + text_field + " to type into";
        log.error("web_canvas: " + error);
        return nullptr;
    }
    c->m_text_field = text_field;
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
    if (!m_text_field.empty()) web_text_field_detach(m_text_field.c_str());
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

void web_canvas::start_text_input(glm::vec2 top_left, glm::vec2 bottom_right, bool from_gesture) {
    const glm::vec4 box(glm::min(top_left, bottom_right), glm::max(top_left, bottom_right));
    if (box != m_text_box) {
        web_text_field_place(m_text_field.c_str(), box.x, box.y, box.z - box.x, box.w - box.y);
        m_text_box = box;
    }
    // Focused every frame, not once: should anything take the focus away (Tab to the canvas), the
    // typing comes back to the field.
    web_text_field_focus(m_text_field.c_str(), from_gesture && m_text_on ? 1 : 0);
    m_text_on = true;
}

void web_canvas::stop_text_input() {
    if (!m_text_on) return;
    web_text_field_blur(m_text_field.c_str());
    m_text_on = false;
}

void web_canvas::blit(GLuint src_fbo, glm::ivec2 src_size) { blit_letterboxed(src_fbo, src_size, m_drawable); }

std::optional<glm::vec2> web_canvas::css_to_picture(glm::vec2 p, glm::ivec2 src_size) const {
    return letterboxed_view{src_size, m_drawable, m_css_size}.to_picture(p);
}

glm::vec2 web_canvas::picture_to_css(glm::vec2 picture, glm::ivec2 src_size) const {
    return letterboxed_view{src_size, m_drawable, m_css_size}.to_pointer(picture);
}

}  // namespace lumetta
