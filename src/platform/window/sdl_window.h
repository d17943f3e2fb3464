// The desktop window: SDL2 with an OpenGL 3.3 core context. The renderer draws the studio into its
// own screen framebuffer at the working resolution; the window scales that picture to its drawable
// keeping the aspect (black bars where it does not fit) and maps pointer positions back.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <SDL2/SDL.h>
#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

#include "platform/window/letterbox.h"

namespace lumetta {

class engine_log;

class sdl_window {
public:
    struct options {
        std::string title = "Lumetta";
        std::optional<glm::ivec2> size;  // --native WxH; otherwise default_size
        glm::ivec2 default_size{1280, 720};
        bool resizable = true;
        bool hidden = false;   // tests: no window on the desktop, the context still works
        bool vsync = true;
    };

    // Opens the window and makes its GL context current; null with `error` when SDL's video, the
    // window or a 3.3 core context cannot be had.
    static std::unique_ptr<sdl_window> create(engine_log& log, const options& opts, std::string& error);
    ~sdl_window();
    sdl_window(const sdl_window&) = delete;
    sdl_window& operator=(const sdl_window&) = delete;

    // Pixels of the GL drawable (on high-density displays more than the window's size in points).
    glm::ivec2 drawable_size() const;
    glm::ivec2 window_size() const;
    // Hands every pending event to `callback`, in order.
    void poll_events(const std::function<void(const SDL_Event&)>& callback);

    // Scales the src_size picture of src_fbo into the drawable (letterboxed) on the default
    // framebuffer, which stays bound for whatever is drawn over it (the interface), then swap().
    void blit(GLuint src_fbo, glm::ivec2 src_size);
    void swap();
    void present(GLuint src_fbo, glm::ivec2 src_size) {
        blit(src_fbo, src_size);
        swap();
    }
    // The picture's place in the drawable at the last blit (origin bottom-left).
    glm::ivec4 picture_rect() const { return m_picture; }
    // A point in window coordinates (SDL's: points, origin top-left) to picture pixels of a
    // src_size picture (origin bottom-left); empty when it falls on a black bar.
    std::optional<glm::vec2> window_to_picture(glm::vec2 window_point, glm::ivec2 src_size) const;

    // Tells the input method where the text being typed is, so its candidate window opens beside
    // it: the box between two corners in picture pixels of a src_size picture (origin bottom-left).
    // SDL is told only when the box in window coordinates changes.
    void set_text_input_area(glm::vec2 picture_min, glm::vec2 picture_max, glm::ivec2 src_size);

    SDL_Window* handle() const { return m_window; }
    SDL_GLContext gl_context() const { return m_context; }
    bool make_current();

private:
    sdl_window() = default;
    engine_log* m_log = nullptr;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    glm::ivec4 m_picture{0};
    SDL_Rect m_text_input_rect{0, 0, 0, 0};
};

}  // namespace lumetta
