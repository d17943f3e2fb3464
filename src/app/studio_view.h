// What the user sees of a studio: the renderer's image of the scene at the current resolution with
// the user interface drawn over it. Headless runs render on demand (a shot, a capture, a camera
// asked to render once); the window renders every frame.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine.h"

namespace lumetta {

class camera;
class node;
class engine;
class studio_app;
class renderer;
class gl_context;
class ui_renderer;

class studio_view {
public:
    // Draws the interface into the given framebuffer at the given resolution, over the 3D image.
    using overlay_fn = std::function<void(unsigned int fbo, glm::ivec2 resolution)>;

    // Creates a headless GL context when `headless`, otherwise uses the current one (the window's).
    static std::unique_ptr<studio_view> create(studio_app& app, bool headless, std::string& error);
    ~studio_view();

    void set_overlay(overlay_fn fn) { m_overlay = std::move(fn); }
    // Renders the scene (and the interface unless `scene_only`) at the current resolution.
    void render(bool scene_only = false);
    // Renders the current frame (with the interface unless scene_only) and writes it as a PNG.
    bool shot(const std::filesystem::path& file, bool scene_only, std::string& error);
    // Renders the current frame with the interface and reads it back, RGBA8 rows bottom-up.
    bool capture_screen(std::vector<std::uint8_t>& rgba_bottom_up, glm::ivec2& size, std::string& error);
    // Renders the scene alone at the current resolution, anti-aliased (a photo), and hands it to
    // `take` while it lasts.
    bool capture_scene(const render_services::scene_taker& take, std::string& error);
    // Renders one camera into its render target now.
    bool render_camera_now(camera& cam, std::string& error);
    bool render_subject_now(camera& cam, const node& subject, std::string& error);
    bool rehearse_subject_now(camera& cam, const node& subject, std::string& error);
    // Fills the engine's render services with the view `view` hands out (it may make one on
    // first use, or answer null when it cannot). draws_every_frame: the front end draws a frame
    // after every step (the window), rather than only on demand (headless).
    static void install_render_services(engine& e, std::function<studio_view*()> view, bool draws_every_frame);
    renderer& scene_renderer() { return *m_renderer; }
    unsigned int framebuffer() const;
    glm::ivec2 size() const;

private:
    explicit studio_view(studio_app& app);
    studio_app& m_app;
    std::unique_ptr<gl_context> m_context;
    std::unique_ptr<renderer> m_renderer;
    std::unique_ptr<ui_renderer> m_ui;
    overlay_fn m_overlay;
    bool m_photo_programs_asked = false;
};

}  // namespace lumetta
