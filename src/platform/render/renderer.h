// Draws a world: every running camera that targets the screen, in increasing depth, into an RGBA8
// "screen" framebuffer (the window scales it to its drawable; headless runs read it back), and
// every camera asked to render once into its render texture. Forward shading into a half-float
// target at the camera's pixel rectangle, then the post chain. Needs a current GL 3.3 context for
// its whole life: create it after the context and destroy it before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

namespace lumetta {

class camera;
class engine_log;
class node;
class world;

struct render_stats {
    std::uint64_t frames = 0;
    std::uint64_t shadow_passes = 0;   // shadow views (tiles or cube faces) drawn, since creation
    std::uint64_t shadow_texels = 0;   // texels of them drawn (a view redrawn in part: its part)
    std::uint64_t shadow_fits = 0;     // directional shadow maps fitted to their casters, since creation
    std::uint64_t shadow_atlas_texels = 0;  // the shadow atlas's size now (0 until a light casts)
    std::uint64_t skinning_passes = 0; // skinned parts re-skinned, since creation
    std::uint64_t morph_blends = 0;    // skinned parts whose blend shapes were re-added, since creation
    std::uint64_t cast_copies = 0;     // skinned parts whose shadow-casting vertices were taken anew, since creation
    std::uint64_t mesh_uploads = 0;    // static meshes sent to the GPU, since creation
    int draws_last_frame = 0;          // meshes drawn in colour passes in the last frame
    int shadow_free_rects_last_frame = 0;  // screen rectangles of large receivers drawn with shadows skipped
    std::uint64_t reused_frames = 0;   // camera passes drawn over their target's kept picture, since creation
    long long scene_pixels_last_frame = 0;  // pixels the last frame's scene passes drew again (a full pass: all)
};

class renderer {
public:
    static std::unique_ptr<renderer> create(engine_log& log, std::string& error);
    ~renderer();
    renderer(const renderer&) = delete;
    renderer& operator=(const renderer&) = delete;

    void render(world& w, glm::ivec2 screen_size);
    // Reads rows of a picture: `count` rows from row `first` (counted from the top) into `out`,
    // RGBA8, width * 4 bytes a row, the last of them first (GL's order).
    using rows_reader = std::function<bool(int first, int count, std::uint8_t* out)>;
    // Draws the world as render() does, but at `size` into a target of its own (the screen's when
    // it has that size already), and hands `take` a reader of its rows for as long as it runs,
    // on this thread. The screen keeps its size and its picture.
    bool render_photo(world& w, glm::ivec2 size, const std::function<bool(const rows_reader& rows)>& take,
                      std::string& error);

    // A small picture of one subtree alone (a list row's picture of the figure) into the camera's
    // render target, read back into it: only the meshes under `subject`, lit by the scene's lights
    // without shadows, no post effects. Nothing the next frame draws is touched: no shadow map is
    // drawn or made stale, the subject's skinned parts are skinned into buffers of their own, and
    // the screen keeps its last frame.
    // A rehearsal goes the same way with one triangle of each part, skinned in the frame's own
    // buffers, and counts no picture: what the first picture of a run would pay once (its targets,
    // the program variants the driver builds at their first draw) is paid in a frame of its own.
    enum class subject_pass { picture, rehearsal };
    bool render_subject(world& w, camera& cam, const node& subject, std::string& error,
                        subject_pass pass = subject_pass::picture);

    // The last frame, RGBA8 rows bottom-up.
    std::vector<std::uint8_t> read_screen_rgba();
    glm::ivec2 screen_size() const;
    GLuint screen_framebuffer() const;
    // The last frame as a PNG file (rows top-down, RGB), written atomically.
    bool capture_png(const std::filesystem::path& file, std::string& error);

    // Asks the next frame to draw its first camera once more, into a tiny target with `samples`
    // per pixel, as a photo of `size` would draw it: the rasteriser then compiles what a photo
    // needs before the first photo, not during it. The frame's picture is unchanged.
    void prepare_photos(int samples, glm::ivec2 size);

    // Multisampled anti-aliasing of the scene pass: 1 (off), 2, 4 or 8 samples per pixel.
    void set_msaa_samples(int samples);
    int msaa_samples() const;

    // Large flat receivers drawn in screen rectangles that skip the shadows which cannot reach
    // them (on by default; the picture is the same either way, off draws every look-up).
    void set_shadow_skipping(bool on);
    // A camera's scene target keeps its picture and depth from one frame to the next: a frame of
    // the same camera, lights and target draws again only where its draws (new, moved, changed,
    // gone, blended, lines) or their shadows can differ (on by default; the picture is the same
    // either way, off draws every pass whole).
    void set_scene_reuse(bool on);
    // At most this many flat vec4 varyings carry the lights' values to the lit fragment stage
    // (default: all the GL allows); the values left over are read from the uniform block, for the
    // same picture. Light sets compile anew after a change.
    void limit_light_varyings(int rows);

    std::uint64_t shadow_passes_drawn() const;
    render_stats stats() const;

private:
    renderer();
    struct impl;
    std::unique_ptr<impl> m_impl;
};

}  // namespace lumetta
