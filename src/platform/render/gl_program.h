// A linked GLSL program. Sources are given without a #version line: the helper puts the one
// for this build's GL flavour first, then the caller's defines, so one source serves desktop and ES.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/gl_api.h"

namespace lumetta {

class engine_log;

class gl_program {
public:
    // Null when a stage fails to compile or the program fails to link; the log then holds the
    // driver's message with the shader's name and stage. `defines` is inserted verbatim after the
    // version line (e.g. "#define SKINNED 1\n"). `feedback_varyings` are captured interleaved by
    // transform feedback (they must be named before linking).
    static std::unique_ptr<gl_program> create(engine_log& log, std::string_view name, std::string_view vertex_source,
                                              std::string_view fragment_source, std::string_view defines = {},
                                              const std::vector<const char*>& feedback_varyings = {});
    ~gl_program();
    gl_program(const gl_program&) = delete;
    gl_program& operator=(const gl_program&) = delete;

    GLuint id() const { return m_id; }
    const std::string& name() const { return m_name; }
    void use() const { glUseProgram(m_id); }

    // Looked up in GL each call: fetch once after creation and keep the number (-1 when unused).
    GLint uniform(const char* uniform_name) const { return glGetUniformLocation(m_id, uniform_name); }
    // Ties a uniform block to a binding point; silently nothing when the block was optimised away.
    void bind_block(const char* block_name, GLuint binding) const;
    // Sets a sampler uniform to a texture unit once (samplers keep their unit for the program's life).
    void bind_sampler(const char* sampler_name, GLint unit) const;

    // The line every source starts with in this build.
    static const char* version_line();

private:
    gl_program() = default;
    GLuint m_id = 0;
    std::string m_name;
};

}  // namespace lumetta
