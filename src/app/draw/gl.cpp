/*
 * Holds the OpenGL function pointers, fills them through SDL, and builds shader programs with
 * them. The pointers are null until Load runs with a context current, so it comes before
 * BuildProgram and ContextVersion.
 */
#include "app/draw/gl.h"

#include <SDL2/SDL_video.h>

namespace app::gl {

// The header's one list drives declaration, definition and loading, so an entry added there gets
// all three.
#define BEAMDUO_GL_DEFINE(type, name) type name = nullptr;
BEAMDUO_GL_FUNCTIONS(BEAMDUO_GL_DEFINE)
#undef BEAMDUO_GL_DEFINE

bool Load(std::string* error) {
    // Collects every missing name, so one message reports them all.
    std::string missing;
    // Core 3.3 entry points are exported under their plain names; no ARB/EXT fallbacks are needed.
#define BEAMDUO_GL_LOAD(type, name)                                   \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name) missing += (missing.empty() ? "gl" : ", gl") + std::string(#name);
    BEAMDUO_GL_FUNCTIONS(BEAMDUO_GL_LOAD)
#undef BEAMDUO_GL_LOAD
    if (!missing.empty()) {
        if (error) *error = "the OpenGL driver lacks " + missing;
        return false;
    }
    return true;
}

namespace {
unsigned CompileStage(unsigned type, const char* source, const char* defines, std::string* error) {
    const unsigned s = CreateShader(type);
    // The header comes first because #version must precede other code; the defines go before the
    // source that tests them. Null lengths mean each part must be a zero-terminated string.
    const char* parts[] = {kShaderHeader, defines, source};
    ShaderSource(s, 3, parts, nullptr);
    CompileShader(s);
    GLint ok = 0;
    GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        GetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        DeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

unsigned BuildProgram(const char* vertex, const char* fragment, const char* defines, std::string* error) {
    const unsigned vs = CompileStage(GL_VERTEX_SHADER, vertex, defines, error);
    if (!vs) return 0;
    const unsigned fs = CompileStage(GL_FRAGMENT_SHADER, fragment, defines, error);
    if (!fs) {
        DeleteShader(vs);
        return 0;
    }
    const unsigned program = CreateProgram();
    AttachShader(program, vs);
    AttachShader(program, fs);
    LinkProgram(program);
    // Shaders still attached are only marked for deletion, and go when the program does.
    DeleteShader(vs);
    DeleteShader(fs);
    GLint ok = 0;
    GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        GetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link: ") + log;
        DeleteProgram(program);
        return 0;
    }
    return program;
}

int ContextVersion() {
    // Contexts before 3.0 reject these queries and leave the zeros, so the result 0 falls below
    // kLeastVersion.
    GLint major = 0, minor = 0;
    GetIntegerv(GL_MAJOR_VERSION, &major);
    GetIntegerv(GL_MINOR_VERSION, &minor);
    return major * 10 + minor;
}

}  // namespace app::gl
