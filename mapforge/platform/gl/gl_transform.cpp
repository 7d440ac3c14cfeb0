// The model-view matrix from the device's world and view, which the state, the lights and
// the lines all load: on its own, so that none of them calls back into another.
#include "platform/gl/gl_local.h"

// Direct3D keeps world and view apart; OpenGL's model-view matrix is their product. The
// layouts agree (see d3dx_math.h), so the row-vector product World x View loads as is.
void LoadModelView(GLDevice *dev) {
    if (!dev->gl)
        return;
    D3DXMATRIX wv;
    D3DXMatrixMultiply(&wv, &dev->World, &dev->View);
    dev->gl->glMatrixMode(GL_MODELVIEW);
    dev->gl->glLoadMatrixf(&wv.m[0][0]);
}
