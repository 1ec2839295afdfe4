/*
 * Defines one pointer per OpenGL function from a shared macro list, looks each up by name through
 * SDL, and reads the context version. Load has to succeed before ContextVersion, which calls
 * through a pointer it fills.
 */
#include "app/gl.h"

#include <SDL2/SDL_video.h>

namespace app::gl {

#define BEAMDUO_GL_DEFINE(type, name) type name = nullptr;
BEAMDUO_GL_FUNCTIONS(BEAMDUO_GL_DEFINE)
#undef BEAMDUO_GL_DEFINE

bool Load(std::string* error) {
    // Collects every gap, so one message names them all.
    std::string missing;
    // Core 3.3 entry points are exported under their plain names; no ARB/EXT fallbacks are needed.
#define BEAMDUO_GL_LOAD(type, name)                                                    \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                  \
    if (!name) missing += (missing.empty() ? "gl" : ", gl") + std::string(#name);
    BEAMDUO_GL_FUNCTIONS(BEAMDUO_GL_LOAD)
#undef BEAMDUO_GL_LOAD
    if (!missing.empty()) {
        if (error) *error = "the OpenGL driver lacks " + missing;
        return false;
    }
    return true;
}

int ContextVersion() {
    GLint major = 0, minor = 0;
    GetIntegerv(GL_MAJOR_VERSION, &major);
    GetIntegerv(GL_MINOR_VERSION, &minor);
    // A 3.3 context gives 33.
    return major * 10 + minor;
}

}  // namespace app::gl
