// The OpenGL 2.1 functions the device calls, looked up in the current context through the
// shell (gl_context.h). The members carry OpenGL's own names so that calls read as OpenGL.
#pragma once

#ifdef _WIN32
// OpenGL's headers on Windows want the calling convention and import macros of <windows.h>,
// which the device does not include.
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef WINGDIAPI
// The declarations in gl.h are prefixed with this macro and do not parse without it. The guard
// leaves the definition alone when <windows.h> came in first. The device's own calls go through
// the pointers of GLFunctions, not through these imported declarations.
#define WINGDIAPI __declspec(dllimport)
#endif
#endif
#include <GL/gl.h>
#ifndef GL_ARRAY_BUFFER
// The gl.h shipped with Windows stops at OpenGL 1.1, while buffer objects entered the core in 1.5,
// so their constants are supplied here. The values are fixed by the OpenGL registry and must not
// be changed. One test on the first name covers all three, since headers that know buffer objects
// define them together.
#define GL_ARRAY_BUFFER 0x8892
#define GL_ELEMENT_ARRAY_BUFFER 0x8893
#define GL_STATIC_DRAW 0x88E4
#endif

#include <cstddef>

#ifndef APIENTRY
#define APIENTRY
#endif

// The list is the one place where a required function is named; the member and its lookup are both
// generated from it. F receives the return type, the name and the parameter list, whose
// parentheses keep its commas from splitting the argument. The glBindBuffer entry, for example,
// becomes a member pointer taking (GLenum, GLuint) and a lookup of the string "glBindBuffer".
// Adding an entry makes that function mandatory: LoadGLFunctions returns false without it. A wrong
// signature still compiles here, because the loader casts the address to whatever type is written.
// Every line but the last needs its backslash.
#define MAPFORGE_GL_FUNCTIONS(F)                                                              \
    F(void, glBegin, (GLenum))                                                                \
    F(void, glBindBuffer, (GLenum, GLuint))                                                   \
    F(void, glBindTexture, (GLenum, GLuint))                                                  \
    F(void, glBlendFunc, (GLenum, GLenum))                                                    \
    F(void, glBufferData, (GLenum, std::ptrdiff_t, const void *, GLenum))                     \
    F(void, glBufferSubData, (GLenum, std::ptrdiff_t, std::ptrdiff_t, const void *))          \
    F(void, glClear, (GLbitfield))                                                            \
    F(void, glClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                               \
    F(void, glClearDepth, (GLdouble))                                                         \
    F(void, glClearStencil, (GLint))                                                          \
    F(void, glColor4f, (GLfloat, GLfloat, GLfloat, GLfloat))                                  \
    F(void, glColor4ub, (GLubyte, GLubyte, GLubyte, GLubyte))                                 \
    F(void, glCullFace, (GLenum))                                                             \
    F(void, glDeleteBuffers, (GLsizei, const GLuint *))                                       \
    F(void, glDeleteTextures, (GLsizei, const GLuint *))                                      \
    F(void, glDepthFunc, (GLenum))                                                            \
    F(void, glDepthMask, (GLboolean))                                                         \
    F(void, glDisable, (GLenum))                                                              \
    F(void, glDrawElements, (GLenum, GLsizei, GLenum, const void *))                          \
    F(void, glEnable, (GLenum))                                                               \
    F(void, glEnableClientState, (GLenum))                                                    \
    F(void, glEnd, ())                                                                        \
    F(void, glFlush, ())                                                                      \
    F(void, glFrontFace, (GLenum))                                                            \
    F(void, glGenBuffers, (GLsizei, GLuint *))                                                \
    F(void, glGenTextures, (GLsizei, GLuint *))                                               \
    F(void, glLightModelfv, (GLenum, const GLfloat *))                                        \
    F(void, glLightModeli, (GLenum, GLint))                                                   \
    F(void, glLightf, (GLenum, GLenum, GLfloat))                                              \
    F(void, glLightfv, (GLenum, GLenum, const GLfloat *))                                     \
    F(void, glLineWidth, (GLfloat))                                                           \
    F(void, glLoadIdentity, ())                                                               \
    F(void, glLoadMatrixf, (const GLfloat *))                                                 \
    F(void, glMaterialf, (GLenum, GLenum, GLfloat))                                           \
    F(void, glMaterialfv, (GLenum, GLenum, const GLfloat *))                                  \
    F(void, glMatrixMode, (GLenum))                                                           \
    F(void, glNormalPointer, (GLenum, GLsizei, const void *))                                 \
    F(void, glOrtho, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))            \
    F(void, glPixelStorei, (GLenum, GLint))                                                   \
    F(void, glShadeModel, (GLenum))                                                           \
    F(void, glTexCoord2f, (GLfloat, GLfloat))                                                 \
    F(void, glTexCoordPointer, (GLint, GLenum, GLsizei, const void *))                        \
    F(void, glTexEnvi, (GLenum, GLenum, GLint))                                               \
    F(void, glTexImage2D,                                                                     \
      (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *))          \
    F(void, glTexParameteri, (GLenum, GLenum, GLint))                                         \
    F(void, glUseProgram, (GLuint))                                                           \
    F(void, glVertex2f, (GLfloat, GLfloat))                                                   \
    F(void, glVertex3f, (GLfloat, GLfloat, GLfloat))                                          \
    F(void, glVertexPointer, (GLint, GLenum, GLsizei, const void *))                          \
    F(void, glViewport, (GLint, GLint, GLsizei, GLsizei))                                      \
    F(const GLubyte *, glGetString, (GLenum))

// What drawing many copies of a mesh from one vertex buffer takes: a vertex program that
// moves each copy by its own offset (OpenGL 2.0) and instanced draws (OpenGL 3.3). Without
// them the device moves the copies' vertices itself (gl_batch.cpp).
#define MAPFORGE_GL_INSTANCING_FUNCTIONS(F)                                                   \
    F(void, glAttachShader, (GLuint, GLuint))                                                 \
    F(void, glBindAttribLocation, (GLuint, GLuint, const char *))                             \
    F(void, glCompileShader, (GLuint))                                                        \
    F(GLuint, glCreateProgram, ())                                                            \
    F(GLuint, glCreateShader, (GLenum))                                                       \
    F(void, glDeleteProgram, (GLuint))                                                        \
    F(void, glDeleteShader, (GLuint))                                                         \
    F(void, glDisableVertexAttribArray, (GLuint))                                             \
    F(void, glDrawElementsInstanced, (GLenum, GLsizei, GLenum, const void *, GLsizei))        \
    F(void, glEnableVertexAttribArray, (GLuint))                                              \
    F(void, glGetProgramiv, (GLuint, GLenum, GLint *))                                        \
    F(void, glGetShaderiv, (GLuint, GLenum, GLint *))                                         \
    F(void, glLinkProgram, (GLuint))                                                          \
    F(void, glShaderSource, (GLuint, GLsizei, const char *const *, const GLint *))            \
    F(void, glVertexAttribDivisor, (GLuint, GLuint))                                          \
    F(void, glVertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void *))

#ifndef GL_VERTEX_SHADER
// Shaders are newer than OpenGL 1.1 too, so these names may be absent from gl.h. Only the vertex
// stage is needed, as the instancing program has no fragment shader and leaves fragments to the
// fixed-function stages.
#define GL_VERTEX_SHADER 0x8B31
// Queried with glGetShaderiv after glCompileShader, which reports no failure by itself. On zero,
// Compile in gl_instancing.cpp deletes the shader and returns 0.
#define GL_COMPILE_STATUS 0x8B81
// Queried with glGetProgramiv after linking. It is tested separately from the compile status
// because a shader that compiled can still fail to link.
#define GL_LINK_STATUS 0x8B82
#endif

// The table of entry points that the device calls through. Nothing here initialises the pointers,
// so they are usable only after loading with a context current. LoadGLFunctions has to run first,
// because LoadGLInstancingFunctions calls glGetString through this same table. The second group is
// optional: on a 2.1 context the version works out as 21, below the required 33, and the loader
// returns before writing any of those members. They may be called only after it has returned true.
// On Windows an address can depend on the context it was looked up in, so a table should not be
// assumed valid for another one.
struct GLFunctions {
// Turns a list entry into a function pointer member; glEnd becomes void(APIENTRY *glEnd)().
// APIENTRY sits inside the pointer type because 32-bit Windows uses __stdcall for OpenGL, and a
// call under another convention would unbalance the stack.
#define MAPFORGE_GL_MEMBER(ret, name, args) ret(APIENTRY *name) args;
    // Both lists expand into the same struct, so a function may appear in only one of them; a
    // repeat would declare the member twice and fail to compile. That is why glUseProgram, which
    // DrawInstances also needs, is found in the required list alone.
    MAPFORGE_GL_FUNCTIONS(MAPFORGE_GL_MEMBER)
    MAPFORGE_GL_INSTANCING_FUNCTIONS(MAPFORGE_GL_MEMBER)
#undef MAPFORGE_GL_MEMBER
};

// Fills every member of MAPFORGE_GL_FUNCTIONS from the current context; false when any is
// missing.
bool LoadGLFunctions(GLFunctions *gl);
// Fills the members of MAPFORGE_GL_INSTANCING_FUNCTIONS; false (and those members left
// unusable) when the current context is older than OpenGL 3.3 or lacks any of them.
bool LoadGLInstancingFunctions(GLFunctions *gl);
