// The picture effects after the scene pass: depth of field, bloom, one colour pass (exposure, white
// balance, contrast, saturation, tone map to sRGB) and vignette, from a camera's HDR colour and depth
// into its pixel rectangle of an RGBA8 framebuffer.
#pragma once

#include <memory>

#include "platform/render/gl_api.h"
#include <glm/glm.hpp>

namespace lumetta {

class engine_log;
struct post_profile;

struct post_inputs {
    GLuint hdr_color = 0;  // RGBA16F texture, linear scene-referred colour, size = size
    // Depth texture of the same pass (DEPTH_COMPONENT24/32F), standard GL perspective depth in 0..1
    // (not reversed). The chain samples it through its own sampler, so its texture state is free.
    GLuint depth = 0;
    glm::ivec2 size{0};    // of the two textures
    float near_m = 0.05f, far_m = 200.0f;  // the camera's clip planes, to linearise depth
    // The camera's vertical field of view. The lens model does not need it: its 24 mm sensor
    // height maps to the image height whatever the view angle.
    float fov_deg = 60.0f;
    const post_profile* profile = nullptr; // null: tone map only
    GLuint output_fbo = 0;                 // RGBA8 framebuffer that receives the sRGB image
    glm::ivec4 output_rect{0};             // x, y, w, h in output_fbo pixels
};

class post_chain {
public:
    post_chain();
    ~post_chain();  // frees its GL objects: destroy it (or release() it) while its context is current
    post_chain(const post_chain&) = delete;
    post_chain& operator=(const post_chain&) = delete;

    // Compiles the shaders in the current context; false (and an error line) when that fails,
    // and run() then draws nothing.
    bool init(engine_log& log);
    // Runs the effects the profile has active; an inactive effect costs nothing. Leaves the
    // output framebuffer bound with the viewport on output_rect, and blending, depth, stencil,
    // scissor and face culling off. Intermediate targets are kept for the last few input sizes.
    void run(const post_inputs& in);
    // Frees the intermediate targets kept for this input size (a photo's, once it is taken).
    void forget_size(glm::ivec2 size);
    // Frees every GL object; init() may be called again afterwards.
    void release();

private:
    struct impl;
    std::unique_ptr<impl> m_impl;
};

}  // namespace lumetta
