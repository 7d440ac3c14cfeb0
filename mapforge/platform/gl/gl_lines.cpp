// Lines drawn through the device's transforms: the editor's highlight of a cell over the
// scene, and its build plane in it.
#include "platform/gl/gl_local.h"

// inScene: hidden behind what is drawn in front of them and blended by their alpha, hiding
// nothing drawn after them; else drawn over everything, opaque.
static void DrawLines(GLDevice *dev, const D3DXVECTOR3 *points, unsigned count,
                      std::uint32_t argb, bool inScene) {
    GLFunctions *gl = dev->gl;
    if (!gl || count < 2)
        return;
    LoadModelView(dev);
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_TEXTURE_2D);
    if (inScene) {
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GL_LEQUAL);
        gl->glDepthMask(GL_FALSE);
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDisable(GL_BLEND);
    }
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

void DeviceDrawLineList(GLDevice *dev, const D3DXVECTOR3 *points, unsigned count,
                        std::uint32_t argb) {
    DrawLines(dev, points, count, argb, false);
}

void DeviceDrawSceneLines(GLDevice *dev, const D3DXVECTOR3 *points, unsigned count,
                          std::uint32_t argb) {
    DrawLines(dev, points, count, argb, true);
}
