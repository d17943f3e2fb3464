// How a picture drawn in bands (a multisampled photo) hands its bands to the rasteriser.
// On desktop GL the main thread prepares the next band (its vertex work and triangle setup, about
// a millisecond a band at HD) while the rasteriser resolves the one before, and never runs further
// ahead than that: the bands' binned triangles do not pile up beside the samples. It cannot get
// ahead of a band's drawing anyway: the resolve reads the band's samples as a texture, and llvmpipe
// (Mesa 22.3) waits for all queued drawing before it binds a texture that queued drawing still
// writes, so a band's resolve returns only once the band is drawn. Resolving from a second context
// that binds the samples once (so never waits) kept the main thread a band ahead, yet the photo took
// no less: a band's time is its slowest tiles (llvmpipe ends each pass on its last 64 x 64 tile),
// not the main thread's turns.
// Elsewhere (GLES 3, WebGL 2: a wait on a fence may not block there) each band is finished before
// the next.
#pragma once

#include "platform/render/gl_api.h"
#include "platform/render/render_targets.h"

namespace lumetta {

class band_pacing {
public:
    band_pacing() = default;
    band_pacing(const band_pacing&) = delete;
    band_pacing& operator=(const band_pacing&) = delete;
    ~band_pacing() = default;  // release() with the context current

    // Band `band` of `count` is drawn and resolved: returns once the band before it is done, or,
    // for the last band, once every band is. Leaves a framebuffer of its own bound.
    void band_drawn(int band, int count);
    void release();

private:
    void wait_for_previous();
    void empty_idle_scenes();

    GLsync m_previous = nullptr;
    color_target m_pixel;  // a 1 x 1 target for empty_idle_scenes()
};

}  // namespace lumetta
