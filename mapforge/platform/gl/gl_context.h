// What the GL device needs from whichever shell owns the OpenGL contexts: which context is
// current, whether it can serve the fixed-function device, where its functions are, and word
// when it goes away. Each shell defines these once (platform/qt/qt_gl_context.cpp with Qt,
// platform/win32/wgl_context.cpp with WGL); the device never names a loader.
#pragma once

// A context's identity; null when none is current.
using GLContextId = void *;

GLContextId GLCurrentContext();
// OpenGL 2.1 or later with the compatibility functions (no core profile, no OpenGL ES).
bool GLContextUsable(GLContextId ctx);
// The address of an OpenGL function in the current context, or null.
void *GLProcAddress(const char *name);
// Calls gone(data) once, when ctx is about to be destroyed; the returned token ends the watch
// early with GLUnwatchContext (a null token is ignored).
void *GLWatchContext(GLContextId ctx, void (*gone)(void *data), void *data);
void GLUnwatchContext(void *token);
// Whether a context can be made at all on this display.
bool GLProbeContext();
