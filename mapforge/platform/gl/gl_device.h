// The Direct3D 9 device's part that the editor uses, on an OpenGL 2.1 compatibility context
// (fixed function; where the context has OpenGL 3.3, copies of a mesh are drawn by instancing
// through a small vertex program that lights as the fixed-function stage does). Each function stands for the IDirect3DDevice9 method of the same name;
// values are Direct3D's. The device binds to the context current when it is created and
// keeps a record of every state set on it, so that a new context (after a lost one) gets the
// same state back and its meshes and textures are uploaded again from their kept copies, as
// Direct3D's managed pool does.
//
// Behind it, one file per concern: gl_state.cpp (context, render states, transforms),
// gl_light.cpp (lights and material), gl_resources.cpp (meshes and textures), gl_batch.cpp
// (mesh batches), gl_instancing.cpp (their instanced draws), gl_font.cpp (the overlay font).
#pragma once

#include "platform/math/d3dx_math.h"
#include "platform/xfile/mesh_file.h"
#include "platform/xfile/mesh_types.h"

#include <cstddef>
#include <cstdint>

enum D3DRENDERSTATETYPE : unsigned {
    D3DRS_ZENABLE = 7,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_LIGHTING = 137,
};
constexpr unsigned D3DZB_FALSE = 0, D3DZB_TRUE = 1;
constexpr unsigned D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCALPHA = 5,
                   D3DBLEND_INVSRCALPHA = 6;
constexpr unsigned D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
constexpr unsigned D3DCMP_LESS = 2, D3DCMP_LESSEQUAL = 4, D3DCMP_ALWAYS = 8;

enum D3DTEXTURESTAGESTATETYPE : unsigned {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
};
constexpr unsigned D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_MODULATE = 4;
constexpr unsigned D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2;

enum D3DSAMPLERSTATETYPE : unsigned {
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
};
constexpr unsigned D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2;

enum D3DTRANSFORMSTATETYPE : unsigned {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_WORLD = 256,
};

constexpr unsigned D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2;
constexpr unsigned D3DFMT_D16 = 80;
constexpr unsigned D3DSWAPEFFECT_FLIP = 2;
constexpr unsigned D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1;

struct D3DPRESENT_PARAMETERS {
    unsigned BackBufferWidth;
    unsigned BackBufferHeight;
    unsigned BackBufferCount;
    unsigned SwapEffect;
    int Windowed;
    int EnableAutoDepthStencil;
    unsigned AutoDepthStencilFormat;  // D3DFMT_D16: a 16-bit depth buffer
    unsigned Flags;
    unsigned PresentationInterval;
};

struct GLDevice;   // IDirect3DDevice9
struct GLMesh;     // ID3DXMesh: vertex and index buffers, one subset per material
struct GLTexture;  // IDirect3DTexture9
struct GLBatch;    // many copies of one mesh, moved beforehand (no Direct3D counterpart)

// Whether this display can give OpenGL contexts at all (Direct3DCreate9's question).
bool OpenGLAvailable();
// Null when no OpenGL context is current or it lacks OpenGL 2.1.
GLDevice *CreateDevice(const D3DPRESENT_PARAMETERS *param);
// Frees the device record; the meshes and textures made on it must be released first.
void DeviceRelease(GLDevice *dev);
// Binds the device to the context now current (the old one was lost or replaced), puts
// every recorded state on it and has meshes and textures uploaded again when next used.
void DeviceReset(GLDevice *dev, const D3DPRESENT_PARAMETERS *param);
// The size in pixels of the surface the back buffer is shown on; the picture is stretched
// to it as Direct3D stretches a windowed back buffer to the client area.
void DeviceSetSurfaceSize(GLDevice *dev, int width, int height);
// False when the device's context is gone or is no longer the current one.
bool DevicePresent(GLDevice *dev);

void DeviceClear(GLDevice *dev, unsigned flags, std::uint32_t argb, float z, unsigned stencil);
void DeviceSetRenderState(GLDevice *dev, D3DRENDERSTATETYPE state, unsigned value);
void DeviceSetTextureStageState(GLDevice *dev, unsigned stage, D3DTEXTURESTAGESTATETYPE type,
                                unsigned value);
void DeviceSetSamplerState(GLDevice *dev, unsigned sampler, D3DSAMPLERSTATETYPE type,
                           unsigned value);
// Lights are in world space, as Direct3D has them.
void DeviceSetLight(GLDevice *dev, unsigned index, const D3DLIGHT9 *light);
void DeviceLightEnable(GLDevice *dev, unsigned index, bool on);
void DeviceSetTransform(GLDevice *dev, D3DTRANSFORMSTATETYPE type, const D3DXMATRIX *m);
void DeviceGetTransform(GLDevice *dev, D3DTRANSFORMSTATETYPE type, D3DXMATRIX *m);
void DeviceSetMaterial(GLDevice *dev, const D3DMATERIAL9 *mat);
// Null unbinds the stage: the subset is drawn with its lit material colour alone.
void DeviceSetTexture(GLDevice *dev, unsigned stage, GLTexture *tex);

// Lines between the pairs of points (count points, world space, through the current
// transforms) in one colour (0xAARRGGBB), unlit, untextured and over whatever is drawn: no
// depth test. Direct3D draws the same with DrawPrimitiveUP and D3DPT_LINELIST.
void DeviceDrawLineList(GLDevice *dev, const D3DXVECTOR3 *points, unsigned count,
                        std::uint32_t argb);
// The same lines in the scene: hidden behind what is nearer, blended by the colour's alpha,
// writing no depth (gl_lines.cpp).
void DeviceDrawSceneLines(GLDevice *dev, const D3DXVECTOR3 *points, unsigned count,
                          std::uint32_t argb);

// Takes over mesh's arrays (mesh is left empty); they stay with the GLMesh for re-upload.
GLMesh *MeshCreate(GLDevice *dev, MeshFile *mesh);
void MeshDrawSubset(GLMesh *mesh, unsigned subset);
void MeshRelease(GLMesh *mesh);

// Copies of a mesh, each moved by its own offset, drawn by one call per subset with the
// world transform as it is set (identity to draw them where the offsets put them): by
// instancing, 12 bytes a copy, where the context can, else as one mesh moved beforehand. A
// batch starts empty and is filled again and again, reusing its buffers. It keeps no copy of
// its own: after its context is lost it draws nothing until it is filled again.
GLBatch *MeshBatchCreate(GLDevice *dev);
// Copy k moved by offsets[k], uploaded at once (with the device's context current). The batch
// may outlive the mesh: it holds the mesh (instanced) or a copy of its data (moved).
void MeshBatchFill(GLBatch *batch, GLMesh *mesh, const D3DXVECTOR3 *offsets, unsigned count);
// Whether the batch holds nothing to draw until it is filled again (its context is gone).
bool MeshBatchLost(const GLBatch *batch);
// The bytes its buffers take in the driver.
std::size_t MeshBatchBytes(const GLBatch *batch);
// Subset's triangles of every copy, in the order of the offsets.
void MeshBatchDrawSubset(GLBatch *batch, unsigned subset);
void MeshBatchRelease(GLBatch *batch);
// Frees the arrays the copies are made in (kept from one filling to the next).
void MeshBatchScratchRelease();
// The box around the mesh's vertices (both zero for a mesh without any), for leaving out of
// a frame what lies wholly outside the view.
void MeshBounds(const GLMesh *mesh, D3DXVECTOR3 *lo, D3DXVECTOR3 *hi);

// RGBA bytes, rows top to bottom; copied. Mipmaps are built on upload.
GLTexture *TextureCreate(GLDevice *dev, const unsigned char *rgba, int width, int height);
void TextureRelease(GLTexture *tex);
// Whether any texel's alpha is below 1: what is drawn with it blends with what lies behind.
bool TextureTranslucent(const GLTexture *tex);

// The overlay font (ID3DXFont): pixel height and Win32 weight (700 bold, up to 1000).
struct OverlayFont;
OverlayFont *FontCreate(GLDevice *dev, int height, int weight);
// Draws text (UTF-8, '\n' breaks lines) from the top-left corner of the back buffer,
// unclipped, in colour (0xAARRGGBB). The text is rasterised only when it changes.
void FontDrawText(OverlayFont *font, const char *text, std::uint32_t argb);
// The same from (x, y) in back-buffer pixels.
void FontDrawTextAt(OverlayFont *font, int x, int y, const char *text, std::uint32_t argb);
// A panel of this colour (0xAARRGGBB) behind the text, with a margin; 0, the default, none.
void FontSetBackground(OverlayFont *font, std::uint32_t argb);
void FontRelease(OverlayFont *font);
