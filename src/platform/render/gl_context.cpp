/*
 * Creates an OpenGL context through EGL with no window or surface, and turns pending GL errors
 * into log lines. The desktop build goes from display to config to context and leaves the context
 * current on the calling thread; the browser build only reports that it has none. Contexts share
 * one EGL display, so a count under a mutex decides when it is shut down. Once the display is
 * counted, the context object owns the cleanup, on failure as well as at the end of its life.
 */
#include "platform/render/gl_context.h"

#include "platform/render/gl_api.h"

#ifndef __EMSCRIPTEN__
#include <epoxy/egl.h>
#endif

#include <cstring>
#include <mutex>

#include "platform/engine_log.h"

namespace lumetta {

#ifdef __EMSCRIPTEN__

// The browser's only context is the page's canvas (see web_canvas); a page has no offscreen EGL.
std::unique_ptr<gl_context> gl_context::create_headless(engine_log& log, std::string& error) {
    error = "the browser has no headless GL context; the canvas's WebGL 2 context is the only one";
    log.error("gl_context: " + error);
    return nullptr;
}
gl_context::~gl_context() = default;
bool gl_context::make_current() { return false; }
bool gl_is_desktop() { return false; }

#else

// epoxy finds this out from the current context, so one must be current on the calling thread.
bool gl_is_desktop() { return epoxy_is_desktop_gl(); }

namespace {

// eglTerminate on the shared surfaceless display would pull it from under every other context,
// so the display is terminated only when the last of ours goes.
std::mutex g_display_mutex;
// Goes up after a successful eglInitialize and down in the destructor, both under g_display_mutex.
int g_display_users = 0;

const char* egl_error_name(EGLint e) {
    switch (e) {
        case EGL_SUCCESS: return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
        default: return "EGL error";
    }
}

// eglGetError reports on this thread's latest EGL call and then resets, so this must run before
// another EGL call. In fail(egl_failure(...)) the text is built first, ahead of the destructor's
// own calls.
std::string egl_failure(const char* what) {
    return std::string(what) + " failed: " + egl_error_name(eglGetError());
}

// Matches whole names in a space-separated list. A hit inside a longer name, such as EGL_EXT_image
// in EGL_EXT_image_dma, is passed over and the search goes on behind it. A null list, which a
// failed query gives, counts as empty.
bool has_extension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace

std::unique_ptr<gl_context> gl_context::create_headless(engine_log& log, std::string& error) {
    // Without a display this asks for the client extensions, which can be read before anything is
    // initialised.
    const char* client_ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!has_extension(client_ext, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless missing; is libegl-mesa0 installed?)";
        log.error("gl_context: " + error);
        return nullptr;
    }
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = egl_failure("eglGetPlatformDisplayEXT(surfaceless)");
        log.error("gl_context: " + error);
        return nullptr;
    }
    // Initialising and counting happen under one lock; otherwise another thread could drop the
    // last context in between and terminate the display just initialised.
    std::unique_lock lock(g_display_mutex);
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = egl_failure("eglInitialize");
        log.error("gl_context: " + error);
        return nullptr;
    }
    ++g_display_users;
    // Must be released before any failure below: the destructor of `ctx` locks the same mutex and
    // would wait on it forever.
    lock.unlock();

    auto ctx = std::unique_ptr<gl_context>(new gl_context());
    // From here the destructor gives back the count taken above, so each later failure only has to
    // return.
    ctx->m_display = display;
    auto fail = [&](std::string message) -> std::unique_ptr<gl_context> {
        error = std::move(message);
        log.error("gl_context: " + error);
        return nullptr;  // the destructor releases what was made
    };

    if (!has_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return fail("EGL display cannot make a context current without a surface");
    // Per-thread state that eglCreateContext reads; EGL's default is OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(egl_failure("eglBindAPI(EGL_OPENGL_API)"));

    // A surface type of 0 asks for no kind of surface. Left out, it would default to window
    // support and rule out configs that have none.
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count < 1) {
        // Some drivers list no surface-less configs; without a surface any config will do.
        if (!eglGetConfigs(display, &config, 1, &count) || count < 1) return fail(egl_failure("eglChooseConfig"));
    }
    const EGLint context_attribs[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
    if (context == EGL_NO_CONTEXT) return fail(egl_failure("eglCreateContext(OpenGL 3.3 core)"));
    // Stored before it is made current, so that a failure there still destroys it.
    ctx->m_context = context;
    if (!ctx->make_current()) return fail(egl_failure("eglMakeCurrent(no surface)"));

    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ctx->m_description = std::string(renderer ? renderer : "?") + " / " + (version ? version : "?");
    log.info("gl_context: headless EGL " + std::to_string(major) + "." + std::to_string(minor) + ", " +
             ctx->m_description);
    return ctx;
}

// Unbinds the context if it is current on this thread, since EGL puts off destroying a current
// one, and gives up the display last. With two contexts alive the count goes from 2 to 1 and the
// display stays; the next one ends it.
gl_context::~gl_context() {
    if (!m_display) return;
    auto display = static_cast<EGLDisplay>(m_display);
    if (m_context) {
        if (eglGetCurrentContext() == static_cast<EGLContext>(m_context))
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(m_context));
    }
    std::lock_guard lock(g_display_mutex);
    if (--g_display_users == 0) eglTerminate(display);
}

bool gl_context::make_current() {
    return eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(m_context)) == EGL_TRUE;
}

#endif  // __EMSCRIPTEN__

// Each glGetError call returns and clears one recorded error, hence the loop. Errors beyond the
// eighth stay pending and show up at a later check, under that check's `where`.
bool gl_check(engine_log& log, const char* where) {
    bool ok = true;
    // A lost or missing context reports errors forever; stop after a handful.
    for (int i = 0; i < 8; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        ok = false;
        const char* name = "GL error";
        switch (e) {
            case GL_INVALID_ENUM: name = "GL_INVALID_ENUM"; break;
            case GL_INVALID_VALUE: name = "GL_INVALID_VALUE"; break;
            case GL_INVALID_OPERATION: name = "GL_INVALID_OPERATION"; break;
            case GL_INVALID_FRAMEBUFFER_OPERATION: name = "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
            case GL_OUT_OF_MEMORY: name = "GL_OUT_OF_MEMORY"; break;
        }
        log.error(std::string("GL: ") + name + " at " + where);
    }
    return ok;
}

}  // namespace lumetta
