// Lines drawn through the device's transforms: the editor's highlight of a cell.
#include "platform/gl/gl_local.h"

void DeviceDrawLineList(GLDevice *dev, const D3DXVECTOR3 *points, unsigned count,
                        std::uint32_t argb) {
    GLFunctions *gl = dev->gl;
    if (!gl || count < 2)
        return;
    LoadModelView(dev);
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_TEXTURE_2D);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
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
