// Lights and material: Direct3D's records onto OpenGL's fixed-function lighting.
#include "platform/gl/gl_local.h"

// OpenGL transforms a light's position by the model-view matrix of the moment it is given,
// so world-space lights are given again under the bare view matrix whenever it changes.
void PlaceLights(GLDevice *dev) {
    if (!dev->gl)
        return;
    GLFunctions *gl = dev->gl;
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadMatrixf(&dev->View.m[0][0]);
    for (unsigned i = 0; i < MaxLights; i++) {
        const D3DLIGHT9 &l = dev->Light[i];
        if (!dev->LightOn[i])
            continue;
        GLenum id = GL_LIGHT0 + i;
        GLfloat pos[4];
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            D3DXVECTOR3 d = l.Direction;
            // A zero direction lights nothing in the lighting equation; it stands for
            // Direct3D's default direction, +z, the way the camera looks at start.
            if (d.x == 0 && d.y == 0 && d.z == 0)
                d = {0, 0, 1};
            // Direct3D gives the way the light travels, OpenGL the way toward the light.
            pos[0] = -d.x, pos[1] = -d.y, pos[2] = -d.z, pos[3] = 0;
        } else {
            pos[0] = l.Position.x, pos[1] = l.Position.y, pos[2] = l.Position.z, pos[3] = 1;
        }
        gl->glLightfv(id, GL_POSITION, pos);
    }
    LoadModelView(dev);
}

void ApplyLight(GLDevice *dev, unsigned i) {
    if (!dev->gl)
        return;
    GLFunctions *gl = dev->gl;
    const D3DLIGHT9 &l = dev->Light[i];
    GLenum id = GL_LIGHT0 + i;
    if (!dev->LightOn[i]) {
        gl->glDisable(id);
        return;
    }
    gl->glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
    gl->glLightfv(id, GL_SPECULAR, &l.Specular.r);
    gl->glLightfv(id, GL_AMBIENT, &l.Ambient.r);
    if (l.Type == D3DLIGHT_DIRECTIONAL) {
        gl->glLightf(id, GL_CONSTANT_ATTENUATION, 1);
        gl->glLightf(id, GL_LINEAR_ATTENUATION, 0);
        gl->glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
    } else {
        gl->glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
        gl->glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
        gl->glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
    }
    gl->glLightf(id, GL_SPOT_CUTOFF, 180);
    gl->glEnable(id);
}

void ApplyMaterial(GLDevice *dev) {
    if (!dev->gl)
        return;
    GLFunctions *gl = dev->gl;
    const D3DMATERIAL9 &m = dev->Material;
    // Specular highlights are off by default in Direct3D and the editor never turns them on.
    static const GLfloat none[4] = {0, 0, 0, 1};
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
    float power = m.Power < 0 ? 0 : (m.Power > 128 ? 128 : m.Power);
    gl->glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, power);
}

void DeviceSetLight(GLDevice *dev, unsigned index, const D3DLIGHT9 *light) {
    if (index >= MaxLights)
        return;
    dev->Light[index] = *light;
    ApplyLight(dev, index);
    PlaceLights(dev);
}

void DeviceLightEnable(GLDevice *dev, unsigned index, bool on) {
    if (index >= MaxLights)
        return;
    dev->LightOn[index] = on;
    ApplyLight(dev, index);
    PlaceLights(dev);
}

void DeviceSetMaterial(GLDevice *dev, const D3DMATERIAL9 *mat) {
    dev->Material = *mat;
    ApplyMaterial(dev);
}
