// Lines that sit in the scene instead of over it: the editor's build plane.
#include "platform/gl/gl_local.h"

void DeviceDrawSceneLines(GLDevice *dev, const D3DXVECTOR3 *points, unsigned count,
                          std::uint32_t argb) {
    GLFunctions *gl = dev->gl;
    if (!gl || count < 2)
        return;
    LoadModelView(dev);
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_TEXTURE_2D);
    // Hidden behind what is drawn in front of them, and hiding nothing drawn after them.
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    gl->glDepthMask(GL_FALSE);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->glColor4ub(static_cast<GLubyte>(argb >> 16), static_cast<GLubyte>(argb >> 8),
                   static_cast<GLubyte>(argb), static_cast<GLubyte>(argb >> 24));
    gl->glLineWidth(1.0f);
    gl->glBegin(GL_LINES);
    for (unsigned i = 0; i + 1 < count; i += 2) {
        gl->glVertex3f(points[i].x, points[i].y, points[i].z);
        gl->glVertex3f(points[i + 1].x, points[i + 1].y, points[i + 1].z);
    }
    gl->glEnd();
    ApplyAll(dev);
}
