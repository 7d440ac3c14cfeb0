#include "platform/gl/gl_functions.h"

#include "platform/gl/gl_context.h"

#include <cstdio>

// Looks one function up into its member; `all` turns false when any is missing.
#define MAPFORGE_GL_LOAD(ret, name, args)                                                     \
    gl->name = reinterpret_cast<ret(APIENTRY *) args>(GLProcAddress(#name));                  \
    all = all && gl->name != nullptr;

bool LoadGLFunctions(GLFunctions *gl) {
    bool all = true;
    MAPFORGE_GL_FUNCTIONS(MAPFORGE_GL_LOAD)
    return all;
}

bool LoadGLInstancingFunctions(GLFunctions *gl) {
    // A loader may hand out an address for any name (GLX does): the version tells what the
    // context really has. "major.minor", then anything.
    const char *version = reinterpret_cast<const char *>(gl->glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 ||
        major * 10 + minor < 33)
        return false;
    bool all = true;
    MAPFORGE_GL_INSTANCING_FUNCTIONS(MAPFORGE_GL_LOAD)
    return all;
}

#undef MAPFORGE_GL_LOAD
