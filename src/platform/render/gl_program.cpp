/*
 * Compiles a vertex and a fragment shader, links them and hands the result over as a gl_program
 * that owns the GL object. Each stage is built from the version line, the caller's defines and the
 * body, in that order. A failure at any step is logged with the program's name, frees what was
 * made so far and yields null. The binding helpers then tie blocks and samplers to fixed slots.
 * All of it needs a current GL context, the destructor included.
 */
#include "platform/render/gl_program.h"


#include "platform/engine_log.h"

namespace lumetta {

namespace {

std::string info_log(GLuint object, bool is_program) {
    GLint length = 0;
    if (is_program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the closing NUL, so 1 means an empty log. A log of "bad" and a newline has
    // length 5 and is trimmed to "bad".
    if (length <= 1) return "(no message)";
    std::string text(static_cast<std::size_t>(length), '\0');
    if (is_program) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

GLuint compile(engine_log& log, std::string_view name, GLenum stage, std::string_view defines, std::string_view body) {
    // #line restarts the count, so line numbers in error messages refer to the body and not to the
    // header.
    const std::string header = std::string(gl_program::version_line()) + std::string(defines) + "\n#line 1\n";
    const char* parts[] = {header.data(), body.data()};
    // Explicit lengths, because a string_view need not end in a NUL.
    const GLint lengths[] = {static_cast<GLint>(header.size()), static_cast<GLint>(body.size())};
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 2, parts, lengths);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        log.error("shader '" + std::string(name) + "' (" + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                  ") failed to compile: " + info_log(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// GLSL wants the version ahead of everything else. ES also needs the precision lines: its fragment
// shaders have no default for float, nor its shaders for shadow samplers.
const char* gl_program::version_line() {
#ifdef LUMETTA_GLES
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
           "precision highp samplerCubeShadow;\n";
#else
    return "#version 330 core\n";
#endif
}

std::unique_ptr<gl_program> gl_program::create(engine_log& log, std::string_view name, std::string_view vertex_source,
                                               std::string_view fragment_source, std::string_view defines,
                                               const std::vector<const char*>& feedback_varyings) {
    GLuint vs = compile(log, name, GL_VERTEX_SHADER, defines, vertex_source);
    if (!vs) return nullptr;
    GLuint fs = compile(log, name, GL_FRAGMENT_SHADER, defines, fragment_source);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Varyings to capture take effect at the next link, so they must be set before it.
    if (!feedback_varyings.empty())
        glTransformFeedbackVaryings(program, static_cast<GLsizei>(feedback_varyings.size()), feedback_varyings.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
    glDeleteShader(vs);  // flagged: freed with the program
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        log.error("shader '" + std::string(name) + "' failed to link: " + info_log(program, true));
        glDeleteProgram(program);
        return nullptr;
    }
    auto p = std::unique_ptr<gl_program>(new gl_program());
    p->m_id = program;
    p->m_name = std::string(name);
    return p;
}

gl_program::~gl_program() {
    if (m_id) glDeleteProgram(m_id);
}

// A block the linker dropped as unused has no index and is skipped without an error.
void gl_program::bind_block(const char* block_name, GLuint binding) const {
    GLuint index = glGetUniformBlockIndex(m_id, block_name);
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(m_id, index, binding);
}

// glUniform1i writes to the program in use, so this one is bound for the call and the previous one
// put back. `unit` is the plain number: 0 for GL_TEXTURE0.
void gl_program::bind_sampler(const char* sampler_name, GLint unit) const {
    GLint location = glGetUniformLocation(m_id, sampler_name);
    if (location < 0) return;
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(m_id);
    glUniform1i(location, unit);
    glUseProgram(static_cast<GLuint>(previous));
}

}  // namespace lumetta
