/*
 * Paints the whole default framebuffer black and then copies the picture over it, so the bars are
 * whatever the copy leaves uncovered.
 */
#include "platform/window/letterbox_blit.h"

#include "platform/window/letterbox.h"

namespace lumetta {

glm::ivec4 blit_letterboxed(GLuint src_fbo, glm::ivec2 src_size, glm::ivec2 drawable) {
    const glm::ivec4 picture = letterbox(src_size, drawable);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, drawable.x, drawable.y);
    // The scissor box and colour mask also limit a clear, so settings left by earlier drawing
    // could keep parts of the old frame.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (src_fbo && picture.z > 0 && picture.w > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src_fbo);
        glBlitFramebuffer(0, 0, src_size.x, src_size.y, picture.x, picture.y, picture.x + picture.z,
                          picture.y + picture.w, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return picture;
}

}  // namespace lumetta
