/*
 * Carries out Direct3D 9 style fixed-function calls on an OpenGL 2.1 context that Qt provides.
 * Setters store a value in the device's record and then send it to the context, so the record
 * outlives the context and ApplyAll can restore a new one from it. Meshes and textures keep their
 * data in memory and carry a generation number; when it differs from the device's, they are
 * uploaded again at their next use. The overlay font draws text as a cached texture on one quad,
 * then calls ApplyAll to undo its own states. Release functions read the device, so meshes,
 * textures and fonts must be released before it.
 */
#include "platform/gl_device.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>
#include <QString>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace {

// OpenGL guarantees at least eight lights, so GL_LIGHT0 + i is valid for each index below this.
constexpr unsigned MaxLights = 8;

}  // namespace

struct GLDevice {
    // Null while the device is lost: its context went away and no reset has bound a new
    // one. Every call is then dropped, as a lost Direct3D device drops them.
    QOpenGLContext *Context;
    // Set and cleared together with Context, so a null test on either tells whether the device is
    // lost. Nothing here deletes it.
    QOpenGLFunctions_2_1 *gl;
    // Connection to the context's aboutToBeDestroyed signal. Its handler holds a raw pointer to
    // this device, so it must be disconnected before the device is deleted.
    QMetaObject::Connection ContextGone;
    // Bumped whenever a new context takes over: a resource made under another generation
    // holds names of a context that is gone.
    unsigned Generation;
    // Its back-buffer size gives FontDrawText its pixel grid. The viewport uses SurfaceWidth and
    // SurfaceHeight instead, and the two can differ after DeviceSetSurfaceSize.
    D3DPRESENT_PARAMETERS Param;
    int SurfaceWidth, SurfaceHeight;
    // Indexed directly by the Direct3D state number; DeviceSetRenderState turns away numbers above
    // 255.
    unsigned RenderState[256];
    unsigned StageState[8];
    unsigned SamplerState[16];
    D3DLIGHT9 Light[MaxLights];
    bool LightOn[MaxLights];
    D3DXMATRIX World, View, Projection;
    D3DMATERIAL9 Material;
    // What stage 0 draws with, or null for none. It is not owned: TextureRelease clears it when
    // that texture goes.
    GLTexture *Texture;
};

// Owns the arrays in Data, from which UploadMesh can refill the buffers in any later context. The
// two buffer names are valid only while Generation equals the device's.
struct GLMesh {
    GLDevice *Device;
    unsigned Generation;
    GLuint VertexBuffer, IndexBuffer;
    MeshFile Data;
};

struct GLTexture {
    GLDevice *Device;
    unsigned Generation;
    GLuint Name;
    int Width, Height;
    // Width x Height x 4 bytes of RGBA, owned by the texture and kept for its whole life so that
    // it can be uploaded again.
    unsigned char *Pixels;
};

// Text, Colour and the two sizes describe what Texture now shows. FontDrawText compares the first
// two with its arguments to decide whether the raster can be used again.
struct OverlayFont {
    GLDevice *Device;
    QFont Font;
    GLTexture *Texture;  // the rasterised text, rebuilt when text or colour change
    char Text[256];
    std::uint32_t Colour;
    int TextWidth, TextHeight;
};

// Turns a Direct3D blend factor into OpenGL's. Unlisted values give GL_ONE, so the result is
// always one that glBlendFunc accepts.
static GLenum BlendFactor(unsigned b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

// Direct3D numbers its comparisons from 1 to 8, and the table follows that order: 2 is less, 5 is
// greater. Entry 0 fills the unused slot, and the range test keeps larger values from reading past
// the end.
static GLenum CompareFunc(unsigned c) {
    static const GLenum funcs[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return c < 9 ? funcs[c] : GL_LEQUAL;
}

// Reads the value from the record rather than taking it as an argument, so the same code serves a
// single setter and the full restore in ApplyAll. States without a case are recorded only.
static void ApplyRenderState(GLDevice *dev, unsigned state) {
    if (!dev->gl)
        return;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    unsigned v = dev->RenderState[state];
    switch (state) {
    case D3DRS_ZENABLE:
        v != D3DZB_FALSE ? gl->glEnable(GL_DEPTH_TEST) : gl->glDisable(GL_DEPTH_TEST);
        break;
    case D3DRS_ZWRITEENABLE:
        gl->glDepthMask(v ? GL_TRUE : GL_FALSE);
        break;
    case D3DRS_ZFUNC:
        gl->glDepthFunc(CompareFunc(v));
        break;
    case D3DRS_ALPHABLENDENABLE:
        v ? gl->glEnable(GL_BLEND) : gl->glDisable(GL_BLEND);
        break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
        // Either state sends both factors, since OpenGL has no call for just one.
        gl->glBlendFunc(BlendFactor(dev->RenderState[D3DRS_SRCBLEND]),
                        BlendFactor(dev->RenderState[D3DRS_DESTBLEND]));
        break;
    case D3DRS_CULLMODE:
        // Faces wound clockwise on screen are the front ones with left-handed matrices.
        if (v == D3DCULL_NONE) {
            gl->glDisable(GL_CULL_FACE);
        } else {
            gl->glEnable(GL_CULL_FACE);
            // The front face is set to clockwise in ApplyAll, so counter-clockwise faces are the
            // back ones. D3DCULL_CCW therefore removes GL_BACK, and any other value except
            // D3DCULL_NONE removes GL_FRONT.
            gl->glCullFace(v == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        }
        break;
    case D3DRS_LIGHTING:
        v ? gl->glEnable(GL_LIGHTING) : gl->glDisable(GL_LIGHTING);
        break;
    default:
        break;
    }
}

// Direct3D sets filters per sampler, but OpenGL 2.1 stores them in the texture, so the bound
// texture is the one changed. Direct3D's separate min and mip filters fold into one OpenGL value:
// point and point, for instance, give GL_NEAREST_MIPMAP_NEAREST.
static void ApplyTextureFilter(GLDevice *dev) {
    if (!dev->gl)
        return;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    unsigned mag = dev->SamplerState[D3DSAMP_MAGFILTER];
    unsigned min = dev->SamplerState[D3DSAMP_MINFILTER];
    unsigned mip = dev->SamplerState[D3DSAMP_MIPFILTER];
    GLenum glmin;
    if (mip == D3DTEXF_NONE)
        glmin = min == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR;
    else if (mip == D3DTEXF_POINT)
        glmin = min == D3DTEXF_POINT ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
    else
        glmin = min == D3DTEXF_POINT ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(glmin));
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        mag == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
}

// Leaves the new texture bound, so callers that care about stage 0 must bind again. On a lost
// device it does nothing, and the unchanged generation makes a later use try again.
static void UploadTexture(GLTexture *tex) {
    if (!tex->Device->gl)
        return;
    GLDevice *dev = tex->Device;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    gl->glGenTextures(1, &tex->Name);
    gl->glBindTexture(GL_TEXTURE_2D, tex->Name);
    // Must be set before the image is given, because OpenGL builds the smaller levels when level 0
    // arrives. The mipmap filters need those levels.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex->Width, tex->Height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, tex->Pixels);
    tex->Generation = dev->Generation;
}

// Brings the context in line with the record's stage 0, and is also used to put that texture back
// after something else was bound.
static void BindTexture(GLDevice *dev) {
    if (!dev->gl)
        return;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    GLTexture *tex = dev->Texture;
    if (!tex) {
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glDisable(GL_TEXTURE_2D);
        return;
    }
    if (tex->Generation != dev->Generation)
        UploadTexture(tex);
    gl->glBindTexture(GL_TEXTURE_2D, tex->Name);
    // The sampler values may have changed since this texture was last bound, so its stored filters
    // may be out of date.
    ApplyTextureFilter(dev);
    gl->glEnable(GL_TEXTURE_2D);
}

// Direct3D keeps world and view apart; OpenGL's model-view matrix is their product. The
// layouts agree (see d3dx_math.h), so the row-vector product World x View loads as is.
static void LoadModelView(GLDevice *dev) {
    if (!dev->gl)
        return;
    D3DXMATRIX wv;
    D3DXMatrixMultiply(&wv, &dev->World, &dev->View);
    dev->gl->glMatrixMode(GL_MODELVIEW);
    dev->gl->glLoadMatrixf(&wv.m[0][0]);
}

static void LoadProjection(GLDevice *dev) {
    if (!dev->gl)
        return;
    // Direct3D's clip depth runs 0..w, OpenGL's -w..w: z' = 2z - w.
    static const D3DXMATRIX depth = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, -1, 1}}};
    D3DXMATRIX p;
    // With row vectors the right-hand matrix acts last, so depth adjusts the projected point. For
    // w = 1, z = 0 becomes -1, z = 0.5 becomes 0 and z = 1 stays 1.
    D3DXMatrixMultiply(&p, &dev->Projection, &depth);
    dev->gl->glMatrixMode(GL_PROJECTION);
    dev->gl->glLoadMatrixf(&p.m[0][0]);
    // Other code expects the model-view stack to be the selected one.
    dev->gl->glMatrixMode(GL_MODELVIEW);
}

// OpenGL transforms a light's position by the model-view matrix of the moment it is given,
// so world-space lights are given again under the bare view matrix whenever it changes.
static void PlaceLights(GLDevice *dev) {
    if (!dev->gl)
        return;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadMatrixf(&dev->View.m[0][0]);
    for (unsigned i = 0; i < MaxLights; i++) {
        const D3DLIGHT9 &l = dev->Light[i];
        // A light that is off is skipped; DeviceLightEnable calls this again when it is turned on.
        if (!dev->LightOn[i])
            continue;
        GLenum id = GL_LIGHT0 + i;
        GLfloat pos[4];
        // The fourth component tells OpenGL the kind: 0 is a direction, 1 a point. Light
        // travelling straight down, (0, -1, 0), is given as (0, 1, 0, 0), the way up toward it.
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
    // The bare view was loaded above, so World x View has to be put back before anything is drawn.
    LoadModelView(dev);
}

// Sends colours and attenuation but not the position, which depends on the view; PlaceLights must
// follow for the light to stand in the right place.
static void ApplyLight(GLDevice *dev, unsigned i) {
    if (!dev->gl)
        return;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    const D3DLIGHT9 &l = dev->Light[i];
    GLenum id = GL_LIGHT0 + i;
    if (!dev->LightOn[i]) {
        gl->glDisable(id);
        return;
    }
    // Passing the address of r relies on the colour's four floats lying together in the order r,
    // g, b, a.
    gl->glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
    gl->glLightfv(id, GL_SPECULAR, &l.Specular.r);
    gl->glLightfv(id, GL_AMBIENT, &l.Ambient.r);
    if (l.Type == D3DLIGHT_DIRECTIONAL) {
        // A factor of 1 / (1 + 0 + 0) leaves the light at full strength at any distance.
        gl->glLightf(id, GL_CONSTANT_ATTENUATION, 1);
        gl->glLightf(id, GL_LINEAR_ATTENUATION, 0);
        gl->glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
    } else {
        gl->glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
        gl->glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
        gl->glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
    }
    // 180 is OpenGL's value for no cone, so every light that is not directional shines all round.
    gl->glLightf(id, GL_SPOT_CUTOFF, 180);
    gl->glEnable(id);
}

static void ApplyMaterial(GLDevice *dev) {
    if (!dev->gl)
        return;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    const D3DMATERIAL9 &m = dev->Material;
    // Specular highlights are off by default in Direct3D and the editor never turns them on.
    static const GLfloat none[4] = {0, 0, 0, 1};
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    gl->glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
    // OpenGL accepts a shininess from 0 to 128 and rejects the rest with an error, so a Power of
    // 200 is sent as 128.
    float power = m.Power < 0 ? 0 : (m.Power > 128 ? 128 : m.Power);
    gl->glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, power);
}

// Everything the record holds, onto the current context: used at creation, after a reset
// and after the overlay, which draws with states of its own.
static void ApplyAll(GLDevice *dev) {
    if (!dev->gl)
        return;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    // Direct3D's fixed-function defaults where OpenGL's differ.
    static const GLfloat black[4] = {0, 0, 0, 1};
    gl->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    gl->glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    gl->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    gl->glDisable(GL_NORMALIZE);
    gl->glDisable(GL_COLOR_MATERIAL);
    gl->glFrontFace(GL_CW);
    gl->glShadeModel(GL_SMOOTH);
    gl->glColor4f(1, 1, 1, 1);
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl->glViewport(0, 0, dev->SurfaceWidth, dev->SurfaceHeight);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glDisable(GL_ALPHA_TEST);
    gl->glUseProgram(0);
    // Applying D3DRS_SRCBLEND also sends the destination factor, so D3DRS_DESTBLEND needs no
    // entry.
    for (unsigned s : {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_ALPHABLENDENABLE,
                       D3DRS_SRCBLEND, D3DRS_CULLMODE, D3DRS_LIGHTING})
        ApplyRenderState(dev, s);
    for (unsigned i = 0; i < MaxLights; i++)
        ApplyLight(dev, i);
    ApplyMaterial(dev);
    LoadProjection(dev);
    // Follows ApplyLight, which gives no positions, and ends by loading the model-view matrix, so
    // no separate call for that is needed.
    PlaceLights(dev);
    BindTexture(dev);
}

// Tries to adopt the current context. The device is put in the lost state first, so each early
// return leaves it there, with its recorded states still intact.
static bool BindContext(GLDevice *dev) {
    // Without this the old context's destruction would later clear pointers that belong to the new
    // one.
    QObject::disconnect(dev->ContextGone);
    dev->Context = nullptr;
    dev->gl = nullptr;
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    if (!ctx || !ctx->isValid() || ctx->isOpenGLES())
        return false;
    QSurfaceFormat fmt = ctx->format();
    // The pairs compare major version first: 2.0 is turned away, while 2.1 and 3.0 pass. A core
    // profile lacks the fixed-function calls used throughout, whatever its version.
    if (fmt.version() < qMakePair(2, 1) || fmt.profile() == QSurfaceFormat::CoreProfile)
        return false;
    auto *gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(ctx);
    if (!gl || !gl->initializeOpenGLFunctions())
        return false;
    dev->Context = ctx;
    dev->gl = gl;
    // Goes from 0 to 1 at the first binding, so a new mesh or texture, whose generation is 0,
    // never passes for uploaded. It rises even when the same context is bound again.
    dev->Generation++;
    dev->ContextGone = QObject::connect(ctx, &QOpenGLContext::aboutToBeDestroyed, [dev] {
        dev->Context = nullptr;
        dev->gl = nullptr;
    });
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
// Mesa unloads its DRI driver (and the libraries it pulled in) when the display closes, before
// the leak check at exit; what they never freed is then reported from an unnamed module that
// no suppression can match. Sanitizer builds keep every driver mapped to the end.
static int PinDriver(struct dl_phdr_info *info, size_t, void *) {
    // RTLD_NOLOAD picks up only what is already mapped, and RTLD_NODELETE stops it from being
    // unmapped later. The handle is not needed afterwards.
    if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // Zero tells dl_iterate_phdr to go on to the next library.
    return 0;
}
#endif

static void PinGraphicsDrivers() {
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(PinDriver, nullptr);
#endif
}

bool OpenGLAvailable() {
    QOpenGLContext probe;
    bool ok = probe.create();
    // Has to run while probe is alive, because its destructor may let the driver be unloaded.
    PinGraphicsDrivers();
    return ok;
}

// The caller must have made a suitable context current; otherwise the result is null. The braces
// zero the record, so lights are off, no texture is set and states not named below are 0.
GLDevice *CreateDevice(const D3DPRESENT_PARAMETERS *param) {
    GLDevice *dev = new GLDevice{};
    if (!BindContext(dev)) {
        delete dev;
        return nullptr;
    }
    dev->Param = *param;
    dev->SurfaceWidth = static_cast<int>(param->BackBufferWidth);
    dev->SurfaceHeight = static_cast<int>(param->BackBufferHeight);
    // Direct3D's initial device state.
    dev->RenderState[D3DRS_ZENABLE] = param->EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    dev->RenderState[D3DRS_ZWRITEENABLE] = 1;
    dev->RenderState[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    dev->RenderState[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    dev->RenderState[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    dev->RenderState[D3DRS_CULLMODE] = D3DCULL_CCW;
    dev->RenderState[D3DRS_LIGHTING] = 1;
    dev->StageState[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    dev->StageState[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    dev->SamplerState[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    dev->SamplerState[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    dev->SamplerState[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    D3DXMatrixIdentity(&dev->World);
    D3DXMatrixIdentity(&dev->View);
    D3DXMatrixIdentity(&dev->Projection);
    dev->Material.Diffuse = {1, 1, 1, 1};
    // Sends the whole record, so the defaults above must be in place by now.
    ApplyAll(dev);
    return dev;
}

void DeviceRelease(GLDevice *dev) {
    if (!dev)
        return;
    QObject::disconnect(dev->ContextGone);
    delete dev;
}

// Used to recover after the context was lost, or to move to another one. If no suitable context is
// current, the device stays lost and Param is unchanged. The viewport keeps the recorded surface
// size, whatever param says.
void DeviceReset(GLDevice *dev, const D3DPRESENT_PARAMETERS *param) {
    if (!BindContext(dev))
        return;
    dev->Param = *param;
    ApplyAll(dev);
}

void DeviceSetSurfaceSize(GLDevice *dev, int width, int height) {
    dev->SurfaceWidth = width;
    dev->SurfaceHeight = height;
    if (!dev->gl)
        return;
    dev->gl->glViewport(0, 0, width, height);
}

bool DevicePresent(GLDevice *dev) {
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    // A lost device has a null Context, which cannot equal ctx, so past this line gl is not null.
    if (!ctx || ctx != dev->Context || !ctx->isValid())
        return false;
    // Only hands the queued commands to the driver; this function swaps no buffers.
    dev->gl->glFlush();
    return true;
}

void DeviceClear(GLDevice *dev, unsigned flags, std::uint32_t argb, float z, unsigned stencil) {
    if (!dev->gl)
        return;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        // The bytes are unpacked from 0xAARRGGBB: for 0xFF336699 red is 0x33 / 255 = 0.2, green
        // 0.4, blue 0.6 and alpha 1.
        gl->glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                         (argb & 0xFF) / 255.0f, ((argb >> 24) & 0xFF) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        gl->glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    gl->glClearStencil(static_cast<GLint>(stencil));
    // Direct3D clears regardless of the write masks.
    gl->glDepthMask(GL_TRUE);
    gl->glClear(bits);
    // Returns the depth mask to the recorded value after the override.
    ApplyRenderState(dev, D3DRS_ZWRITEENABLE);
}

void DeviceSetRenderState(GLDevice *dev, D3DRENDERSTATETYPE state, unsigned value) {
    if (state > 255)
        return;
    // Recorded before the lost-device test inside ApplyRenderState, so a value set while lost
    // takes effect after a reset.
    dev->RenderState[state] = value;
    ApplyRenderState(dev, state);
}

void DeviceSetTextureStageState(GLDevice *dev, unsigned stage, D3DTEXTURESTAGESTATETYPE type,
                                unsigned value) {
    // Stage 0 modulating texture by the lit colour (colour and alpha) is OpenGL's
    // GL_MODULATE, set once; the values are kept for the record.
    if (stage == 0 && type < 8)
        dev->StageState[type] = value;
}

void DeviceSetSamplerState(GLDevice *dev, unsigned sampler, D3DSAMPLERSTATETYPE type,
                           unsigned value) {
    if (sampler != 0 || type >= 16)
        return;
    dev->SamplerState[type] = value;
    // Without a texture the call would change OpenGL's default texture. BindTexture applies the
    // recorded filters when one is set.
    if (dev->Texture)
        ApplyTextureFilter(dev);
}

// Copies the light, so the caller's struct may go afterwards. An index of 8 or more is ignored.
// For a light that is off, the new values only wait in the record.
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
    // Sends the full description when turning on, because changes made while the light was off
    // never reached OpenGL.
    ApplyLight(dev, index);
    PlaceLights(dev);
}

void DeviceSetTransform(GLDevice *dev, D3DTRANSFORMSTATETYPE type, const D3DXMATRIX *m) {
    switch (type) {
    case D3DTS_WORLD:
        dev->World = *m;
        LoadModelView(dev);
        break;
    case D3DTS_VIEW:
        dev->View = *m;
        // PlaceLights also reloads the model-view matrix, so the new view reaches both the lights
        // and the geometry.
        PlaceLights(dev);
        break;
    case D3DTS_PROJECTION:
        dev->Projection = *m;
        LoadProjection(dev);
        break;
    }
}

void DeviceSetMaterial(GLDevice *dev, const D3DMATERIAL9 *mat) {
    dev->Material = *mat;
    ApplyMaterial(dev);
}

// Only stage 0 is supported. The texture stays the caller's, and null switches texturing off.
void DeviceSetTexture(GLDevice *dev, unsigned stage, GLTexture *tex) {
    if (stage != 0)
        return;
    dev->Texture = tex;
    BindTexture(dev);
}

static void UploadMesh(GLMesh *mesh) {
    if (!mesh->Device->gl)
        return;
    QOpenGLFunctions_2_1 *gl = mesh->Device->gl;
    gl->glGenBuffers(1, &mesh->VertexBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mesh->VertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh->Data.NumVertices * sizeof(MeshVertex)),
                     mesh->Data.Vertices, GL_STATIC_DRAW);
    gl->glGenBuffers(1, &mesh->IndexBuffer);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->IndexBuffer);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh->Data.NumIndices * sizeof(std::uint32_t)),
                     mesh->Data.Indices, GL_STATIC_DRAW);
    mesh->Generation = mesh->Device->Generation;
}

// Ownership of the arrays moves to the mesh: the struct is copied with its pointers, then the
// caller's is emptied so that the same memory is not freed twice.
GLMesh *MeshCreate(GLDevice *dev, MeshFile *data) {
    GLMesh *mesh = new GLMesh{};
    mesh->Device = dev;
    mesh->Data = *data;
    *data = MeshFile{};
    UploadMesh(mesh);
    return mesh;
}

void MeshDrawSubset(GLMesh *mesh, unsigned subset) {
    if (subset >= mesh->Data.NumMaterials || mesh->Data.Subsets[subset].IndexCount == 0)
        return;
    GLDevice *dev = mesh->Device;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    if (!gl)
        return;
    // Catches a mesh made while the device was lost as well as one whose context has been
    // replaced.
    if (mesh->Generation != dev->Generation)
        UploadMesh(mesh);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mesh->VertexBuffer);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->IndexBuffer);
    gl->glEnableClientState(GL_VERTEX_ARRAY);
    gl->glEnableClientState(GL_NORMAL_ARRAY);
    gl->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const GLsizei stride = sizeof(MeshVertex);
    // These are byte offsets into the vertex buffer bound above, not addresses, so the binding has
    // to come first.
    gl->glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<void *>(offsetof(MeshVertex, x)));
    gl->glNormalPointer(GL_FLOAT, stride, reinterpret_cast<void *>(offsetof(MeshVertex, nx)));
    gl->glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void *>(offsetof(MeshVertex, u)));
    const MeshSubset &s = mesh->Data.Subsets[subset];
    // FirstIndex counts indices, while OpenGL wants bytes: 12 becomes 12 x 4 = 48.
    gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.IndexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void *>(s.FirstIndex * sizeof(std::uint32_t)));
}

void MeshRelease(GLMesh *mesh) {
    if (!mesh)
        return;
    GLDevice *dev = mesh->Device;
    // Deletes the names only if they belong to the device's present context and that one is
    // current. Elsewhere the same numbers could name somebody else's buffers.
    if (dev->gl && mesh->Generation == dev->Generation &&
        QOpenGLContext::currentContext() == dev->Context) {
        dev->gl->glDeleteBuffers(1, &mesh->VertexBuffer);
        dev->gl->glDeleteBuffers(1, &mesh->IndexBuffer);
    }
    MeshFileFree(&mesh->Data);
    delete mesh;
}

GLTexture *TextureCreate(GLDevice *dev, const unsigned char *rgba, int width, int height) {
    GLTexture *tex = new GLTexture{};
    tex->Device = dev;
    tex->Width = width;
    tex->Height = height;
    std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    tex->Pixels = new unsigned char[bytes];
    // The pixels are copied, so the caller may free rgba on return.
    std::memcpy(tex->Pixels, rgba, bytes);
    UploadTexture(tex);
    BindTexture(dev);  // creation bound the new texture; stage 0 keeps what was set on it
    return tex;
}

void TextureRelease(GLTexture *tex) {
    if (!tex)
        return;
    GLDevice *dev = tex->Device;
    // Clears stage 0 first, so that no later bind reads the freed texture.
    if (dev->Texture == tex) {
        dev->Texture = nullptr;
        if (QOpenGLContext::currentContext() == dev->Context)
            BindTexture(dev);
    }
    if (dev->gl && tex->Generation == dev->Generation &&
        QOpenGLContext::currentContext() == dev->Context)
        dev->gl->glDeleteTextures(1, &tex->Name);
    delete[] tex->Pixels;
    delete tex;
}

// No texture is made yet: the pointer starts null, which makes the first FontDrawText rasterise. A
// height in pixels keeps the size independent of the screen's resolution.
OverlayFont *FontCreate(GLDevice *dev, int height, int weight) {
    OverlayFont *font = new OverlayFont{};
    font->Device = dev;
    font->Font.setPixelSize(height);
    // Win32 weights run 100..1000 in steps of 100 as Qt's do; 1000 is clamped to Black.
    font->Font.setWeight(static_cast<QFont::Weight>(weight > 900 ? 900 : (weight < 100 ? 100 : weight)));
    return font;
}

// Replaces the font's cached texture with a fresh raster of the text, then records what it shows.
static void RasteriseText(OverlayFont *font, const char *text, std::uint32_t argb) {
    QString s = QString::fromUtf8(text);
    QFontMetrics fm(font->Font);
    QRect box = fm.boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop, s);
    // QRect's right edge is the last pixel inside, so a box from 0 with width 10 has right 9 and
    // gives w = 11, one pixel to spare. Empty text gives 1 x 1, which is still a valid texture.
    int w = box.width() > 0 ? box.right() + 2 : 1;
    int h = box.height() > 0 ? box.bottom() + 2 : 1;
    QImage img(w, h, QImage::Format_RGBA8888_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(font->Font);
    p.setPen(QColor::fromRgba(argb));
    p.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop, s);
    p.end();
    TextureRelease(font->Texture);
    GLDevice *dev = font->Device;
    // Read after the release above, which may have cleared stage 0, so a freed texture cannot be
    // put back.
    GLTexture *keep = dev->Texture;
    // A row is w x 4 bytes, which already meets QImage's four-byte alignment, so there is no
    // padding and the bits can be copied as one block.
    font->Texture = TextureCreate(dev, img.constBits(), w, h);
    dev->Texture = keep;
    font->TextWidth = w;
    font->TextHeight = h;
    // At most 255 bytes are copied, and the last byte is still zero from FontCreate, so Text stays
    // terminated.
    std::strncpy(font->Text, text, sizeof font->Text - 1);
    font->Colour = argb;
}

void FontDrawText(OverlayFont *font, const char *text, std::uint32_t argb) {
    GLDevice *dev = font->Device;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    if (!gl)
        return;
    // Rasterising is costly beside drawing a quad, so text that stays the same from frame to frame
    // uses the texture it has.
    if (!font->Texture || argb != font->Colour ||
        std::strncmp(text, font->Text, sizeof font->Text - 1) != 0)
        RasteriseText(font, text, argb);
    GLTexture *tex = font->Texture;
    if (tex->Generation != dev->Generation)
        UploadTexture(tex);

    // One textured quad in back-buffer pixels, the way the font's sprite draws its glyphs.
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    // Puts (0, 0) at the top left with y running down. The grid spans the whole viewport: with an
    // 800 wide back buffer on a 1600 wide surface, text comes out twice as wide.
    gl->glOrtho(0, dev->Param.BackBufferWidth, dev->Param.BackBufferHeight, 0, -1, 1);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the raster is premultiplied
    // Bound directly, not through DeviceSetTexture, so the record's stage 0 is left as it was for
    // ApplyAll to restore.
    gl->glBindTexture(GL_TEXTURE_2D, tex->Name);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glEnable(GL_TEXTURE_2D);
    gl->glColor4f(1, 1, 1, 1);
    float w = static_cast<float>(font->TextWidth), h = static_cast<float>(font->TextHeight);
    gl->glBegin(GL_QUADS);
    // The raster's first row is its top and has texture coordinate 0, which matches y = 0 at the
    // top of the screen, so nothing needs flipping.
    gl->glTexCoord2f(0, 0), gl->glVertex2f(0, 0);
    gl->glTexCoord2f(1, 0), gl->glVertex2f(w, 0);
    gl->glTexCoord2f(1, 1), gl->glVertex2f(w, h);
    gl->glTexCoord2f(0, 1), gl->glVertex2f(0, h);
    gl->glEnd();
    // The matrices, blending, lighting and texture set above exist only in OpenGL; this brings
    // back what the record holds.
    ApplyAll(dev);
}

void FontRelease(OverlayFont *font) {
    if (!font)
        return;
    // Does nothing if no text was ever drawn, since the pointer is then still null.
    TextureRelease(font->Texture);
    delete font;
}
