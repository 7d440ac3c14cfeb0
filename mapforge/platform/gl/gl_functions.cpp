#include "platform/gl/gl_functions.h"

#include "platform/gl/gl_context.h"

bool LoadGLFunctions(GLFunctions *gl) {
    bool all = true;
#define MAPFORGE_GL_LOAD(ret, name, args)                                                     \
    gl->name = reinterpret_cast<ret(APIENTRY *) args>(GLProcAddress(#name));                  \
    all = all && gl->name != nullptr;
    MAPFORGE_GL_FUNCTIONS(MAPFORGE_GL_LOAD)
#undef MAPFORGE_GL_LOAD
    return all;
}
