#include "platform/render/band_pacing.h"

namespace lumetta {

namespace {
// Empty passes queued behind the last band, one a scene: as many as the scenes the overlapped
// bands keep in flight (a band's drawing and its resolve, twice).
constexpr int idle_scene_passes = 4;
}  // namespace

void band_pacing::band_drawn(int band, int count) {
    if (count <= 1) return;
    GLsync done = gl_is_desktop() ? glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
    if (!done) {
        glFinish();
        return;
    }
    glFlush();
    const bool last = band + 1 == count;
    if (last) empty_idle_scenes();
    wait_for_previous();
    m_previous = done;
    if (last) wait_for_previous();
}

void band_pacing::wait_for_previous() {
    if (!m_previous) return;
    glClientWaitSync(m_previous, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(m_previous);
    m_previous = nullptr;
}

void band_pacing::empty_idle_scenes() {
    // llvmpipe keeps a pool of scenes and takes the first idle one for the next drawing; a scene
    // lets go of what it drew with (its framebuffer, the textures it read, its binned triangles)
    // only when it is taken again. With the bands overlapped the pool's later scenes are taken
    // only then, and they would keep the band's samples and triangles (8-12 MB at HD) through the
    // effects and the encoding. Passes queued while the last band still draws find the scenes
    // before them busy and take each in turn.
    if (!m_pixel.ensure({1, 1})) return;
    glBindFramebuffer(GL_FRAMEBUFFER, m_pixel.fbo());
    glViewport(0, 0, 1, 1);
    glDisable(GL_SCISSOR_TEST);
    for (int i = 0; i < idle_scene_passes; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFlush();
    }
}

void band_pacing::release() {
    wait_for_previous();
    m_pixel.release();
}

}  // namespace lumetta
