// A GL 3.3 core context with no window, on EGL's surfaceless platform (Mesa, llvmpipe on a
// machine without a GPU). Tests, benchmarks and headless runs draw into framebuffer objects of it.
#pragma once

#include <memory>
#include <string>

namespace lumetta {

class engine_log;

class gl_context {
public:
    // Creates the context and makes it current on this thread; null with `error` set when EGL,
    // the surfaceless platform or a 3.3 core context is not available.
    static std::unique_ptr<gl_context> create_headless(engine_log& log, std::string& error);
    ~gl_context();
    gl_context(const gl_context&) = delete;
    gl_context& operator=(const gl_context&) = delete;

    bool make_current();
    // "renderer / version" as the driver names itself, for logs and benchmark output.
    const std::string& description() const { return m_description; }

private:
    gl_context() = default;
    void* m_display = nullptr;  // EGLDisplay
    void* m_context = nullptr;  // EGLContext
    std::string m_description;
};

// Logs every pending GL error with `where` and returns false if there was one.
bool gl_check(engine_log& log, const char* where);

}  // namespace lumetta
