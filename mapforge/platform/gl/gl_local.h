// What the GL device's files share: the records behind the device's handles and the steps
// that put recorded state on the current context, listed by the file that defines them.
// Only the gl_*.cpp files include it.
#pragma once

#include "platform/gl/gl_device.h"

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_functions.h"

#include <utility>
#include <vector>

constexpr unsigned MaxLights = 8;

struct GLDevice {
    // Null while the device is lost: its context went away and no reset has bound a new
    // one. Every call is then dropped, as a lost Direct3D device drops them.
    GLContextId Context;
    GLFunctions *gl;  // &Functions while bound, else null
    GLFunctions Functions;
    void *ContextGone;  // the watch on Context (gl_context.h)
    // Bumped whenever a new context takes over: a resource made under another generation
    // holds names of a context that is gone.
    unsigned Generation;
    D3DPRESENT_PARAMETERS Param;
    int SurfaceWidth, SurfaceHeight;
    unsigned RenderState[256];
    unsigned StageState[8];
    unsigned SamplerState[16];
    D3DLIGHT9 Light[MaxLights];
    bool LightOn[MaxLights];
    D3DXMATRIX World, View, Projection;
    D3DMATERIAL9 Material;
    GLTexture *Texture;
    // Whether batches may draw their copies by instancing (gl_instancing.cpp), and the
    // current context's programs for it, by the key of the states each was made for.
    bool Instancing;
    std::vector<std::pair<unsigned, GLuint>> InstancePrograms;
};

struct GLMesh {
    GLDevice *Device;
    unsigned Generation;
    GLuint VertexBuffer, IndexBuffer;
    MeshFile Data;
    // Its owner's hold and each instanced batch's: the buffers and data go with the last.
    unsigned Holds;
};

struct GLTexture {
    GLDevice *Device;
    unsigned Generation;
    GLuint Name;
    int Width, Height;
    unsigned char *Pixels;
    bool Translucent;  // some texel's alpha is below 255
};

// gl_state.cpp
// Everything the record holds, onto the current context: used at creation, after a reset
// and after the overlay, which draws with states of its own.
void ApplyAll(GLDevice *dev);

// gl_transform.cpp
// World x View as OpenGL's model-view matrix.
void LoadModelView(GLDevice *dev);

// gl_light.cpp
void ApplyLight(GLDevice *dev, unsigned i);
// Gives the enabled lights their world-space positions again under the current view.
void PlaceLights(GLDevice *dev);
void ApplyMaterial(GLDevice *dev);

// gl_resources.cpp
// Stage 0's filters, onto the bound texture.
void ApplyTextureFilter(GLDevice *dev);
// Uploads the texture's kept pixels into the device's current context.
void UploadTexture(GLTexture *tex);
// Binds stage 0's texture, uploading it first if it belongs to an older context.
void BindTexture(GLDevice *dev);
// Binds a vertex and an index buffer of MeshVertex records and points the fixed-function
// vertex, normal and texture coordinate arrays into the vertex buffer.
void BindMeshArrays(GLDevice *dev, GLuint vertices, GLuint indices);
// Uploads the mesh's kept data into the device's current context.
void UploadMesh(GLMesh *mesh);
// One more hold on the mesh: MeshRelease frees it when the last hold goes.
void MeshHold(GLMesh *mesh);

// gl_instancing.cpp
// Whether the context now bound can draw instanced copies, and its program for them; at every
// binding of a context.
void InstancingPrepare(GLDevice *dev);
void InstancingRelease(GLDevice *dev);
// The subset of copies of the mesh, copy k moved by the k-th D3DXVECTOR3 of the buffer offsets.
void DrawInstances(GLMesh *mesh, unsigned subset, GLuint offsets, std::size_t copies);
