// The browser's window: the page's canvas with a WebGL 2 context, its mouse, touch and key input, the
// page's text field for typing, and the picture scaled into it. The studio renders at its working resolution into its own framebuffer;
// blit() letterboxes that into the canvas, whose pixels follow its size on the page times the
// device's pixel ratio, so the picture is sharp on high-density screens.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "platform/render/gl_api.h"

namespace lumetta {

class engine_log;

class web_canvas {
public:
    // What the page reports, in CSS pixels from the canvas's top-left corner.
    struct input_event {
        enum class kind { pointer_down, pointer_move, pointer_up, wheel, key_down, key_up, text, focus_lost };
        kind what = kind::pointer_move;
        glm::vec2 css{0.0f};
        int touches = 1;   // fingers down with this press (1 for the mouse)
        std::string key;   // the DOM key name ("w", "Backspace", "F12") or the typed text
        bool ctrl = false, shift = false;
        float notches = 0.0f;  // wheel: > 0 is "up", toward the top of a list
    };

    // Makes the WebGL 2 context of the canvas `selector` current and takes typing through the page's
    // <input> `text_field` (see start_text_input); null with `error` when the browser has no WebGL 2
    // or the page no such field.
    static std::unique_ptr<web_canvas> create(engine_log& log, const std::string& selector, const std::string& text_field,
                                              std::string& error);
    ~web_canvas();
    web_canvas(const web_canvas&) = delete;
    web_canvas& operator=(const web_canvas&) = delete;

    // Sizes the canvas's pixels to its size on the page times the pixel ratio; its drawable size.
    glm::ivec2 fit_to_page();
    glm::ivec2 drawable_size() const { return m_drawable; }
    // Scales the src_size picture of src_fbo into the canvas, aspect kept, black bars around it.
    void blit(GLuint src_fbo, glm::ivec2 src_size);
    // A CSS point on the canvas to picture pixels of a src_size picture (origin bottom-left); empty
    // on a black bar.
    std::optional<glm::vec2> css_to_picture(glm::vec2 css, glm::ivec2 src_size) const;

    // The other way: picture pixels (origin bottom-left) to a CSS point on the canvas.
    glm::vec2 picture_to_css(glm::vec2 picture, glm::ivec2 src_size) const;

    // Typing goes through the page's text field while it is on, as the window's text input does on
    // the desktop: an input method composes in it and only what it commits, like what is pasted
    // into it, arrives as text events. The field sits over `top_left`..`bottom_right` (CSS) so the
    // input method's candidates appear there; keeping it focused is what opens a phone's on-screen
    // keyboard, and `from_gesture` (called from a tap's own event) opens it again when the user
    // closed it. Called every frame while a studio field has the focus: cheap when nothing changed.
    void start_text_input(glm::vec2 top_left, glm::vec2 bottom_right, bool from_gesture);
    // Lets go of the field's focus, which closes a phone's keyboard.
    void stop_text_input();
    bool text_input_on() const { return m_text_on; }
    // Whether an element id names the page's text field (given by an "#id" selector).
    bool is_text_field(const char* id) const {
        return m_text_field.size() > 1 && m_text_field[0] == '#' && m_text_field.compare(1, std::string::npos, id) == 0;
    }

    // Called for every input event, in order, from the browser's event dispatch.
    void set_input_handler(std::function<void(const input_event&)> handler) { m_handler = std::move(handler); }
    void emit(const input_event& e) const {
        if (m_handler) m_handler(e);
    }
    // A copy or cut on the page's text field (Ctrl+C, Ctrl+X, the browser's menu): the handler gives
    // the UTF-8 text that goes on the clipboard, empty for nothing (and the clipboard is left as it
    // was). It is asked within the browser's copy or cut event, the one moment a page may write the
    // clipboard without asking for permission, so it must answer at once.
    void set_copy_handler(std::function<std::string(bool cut)> handler) { m_copy_handler = std::move(handler); }
    // The answer stays here until the next copy, for the page to read out of the module's memory.
    const char* copy_for_page(bool cut) {
        m_copied = m_copy_handler ? m_copy_handler(cut) : std::string();
        return m_copied.c_str();
    }
    // Touches are tracked here so that the first finger drives the pointer and later ones only count.
    std::optional<int> m_finger;
    bool m_mouse_down = false;

private:
    web_canvas() = default;
    std::string m_selector;
    std::string m_text_field;
    bool m_text_on = false;
    glm::vec4 m_text_box{-1.0f};  // where the field was last put (left, top, right, bottom)
    int m_context = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    glm::ivec2 m_drawable{0};
    glm::vec2 m_css_size{0.0f};
    std::function<void(const input_event&)> m_handler;
    std::function<std::string(bool cut)> m_copy_handler;
    std::string m_copied;
};

}  // namespace lumetta
