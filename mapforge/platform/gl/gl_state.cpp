// The device's context and lifetime, its render states and its transforms.
#include "platform/gl/gl_local.h"

#include <cstring>
#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

// A value outside the cases becomes GL_ONE, so glBlendFunc is always given a valid factor.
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

// The table is indexed by Direct3D's comparison values, which run from 1 (never) to 8 (always).
// Entry 0 only fills the gap, and anything above 8 falls back to Direct3D's default, less or
// equal.
static GLenum CompareFunc(unsigned c) {
    static const GLenum funcs[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return c < 9 ? funcs[c] : GL_LEQUAL;
}

// Sends one recorded state to OpenGL. States without a case are kept in the record and change
// nothing in the context.
static void ApplyRenderState(GLDevice *dev, unsigned state) {
    if (!dev->gl)
        return;
    GLFunctions *gl = dev->gl;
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
        // OpenGL sets both factors in one call, so a change to either sends the pair as recorded.
        gl->glBlendFunc(BlendFactor(dev->RenderState[D3DRS_SRCBLEND]),
                        BlendFactor(dev->RenderState[D3DRS_DESTBLEND]));
        break;
    case D3DRS_CULLMODE:
        // Faces wound clockwise on screen are the front ones with left-handed matrices.
        if (v == D3DCULL_NONE) {
            gl->glDisable(GL_CULL_FACE);
        } else {
            gl->glEnable(GL_CULL_FACE);
            // ApplyAll makes clockwise faces the front ones, so culling the counter-clockwise ones
            // means culling GL_BACK.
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

static void LoadProjection(GLDevice *dev) {
    if (!dev->gl)
        return;
    // Direct3D's clip depth runs 0..w, OpenGL's -w..w: z' = 2z - w.
    static const D3DXMATRIX depth = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, -1, 1}}};
    D3DXMATRIX p;
    // Vectors are rows, so depth on the right acts after the projection. With w = 1, a near point
    // at z = 0 goes to -1 and a far one at z = 1 goes to 1.
    D3DXMatrixMultiply(&p, &dev->Projection, &depth);
    dev->gl->glMatrixMode(GL_PROJECTION);
    dev->gl->glLoadMatrixf(&p.m[0][0]);
    // Leaves the model-view stack selected, so that later matrix calls do not land on the
    // projection.
    dev->gl->glMatrixMode(GL_MODELVIEW);
}

void ApplyAll(GLDevice *dev) {
    if (!dev->gl)
        return;
    GLFunctions *gl = dev->gl;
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
    // D3DRS_DESTBLEND is not listed because applying D3DRS_SRCBLEND sends both factors.
    for (unsigned s : {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_ALPHABLENDENABLE,
                       D3DRS_SRCBLEND, D3DRS_CULLMODE, D3DRS_LIGHTING})
        ApplyRenderState(dev, s);
    for (unsigned i = 0; i < MaxLights; i++)
        ApplyLight(dev, i);
    ApplyMaterial(dev);
    LoadProjection(dev);
    PlaceLights(dev);
    BindTexture(dev);
}

// Runs when the watched context goes away. Clearing gl makes later calls drop out, while the
// recorded state stays for the next DeviceReset. The watch handle is cleared too, so that it is
// not handed to GLUnwatchContext afterwards.
static void ContextGone(void *data) {
    auto *dev = static_cast<GLDevice *>(data);
    dev->ContextGone = nullptr;
    dev->Context = nullptr;
    dev->gl = nullptr;
}

// Makes the current context the device's own. On failure the device is left lost, with Context and
// gl both null; the recorded state is untouched either way.
static bool BindContext(GLDevice *dev) {
    // The old watch ends first: if it fired later, it would clear the new context's pointers.
    GLUnwatchContext(dev->ContextGone);
    dev->ContextGone = nullptr;
    dev->Context = nullptr;
    dev->gl = nullptr;
    dev->Instancing = false;
    GLContextId ctx = GLCurrentContext();
    if (!ctx || !GLContextUsable(ctx) || !LoadGLFunctions(&dev->Functions))
        return false;
    dev->Context = ctx;
    dev->gl = &dev->Functions;
    // The first binding makes this 1, so the zero of a new mesh or texture means not yet uploaded.
    // Binding the same context again also counts, and resources are then uploaded anew at their
    // next use.
    dev->Generation++;
    dev->ContextGone = GLWatchContext(ctx, ContextGone, dev);
    // Comes after gl and Context are set, since it examines the context now bound.
    InstancingPrepare(dev);
    return true;
}

#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
// Mesa unloads its DRI driver (and the libraries it pulled in) when the display closes, before
// the leak check at exit; what they never freed is then reported from an unnamed module that
// no suppression can match. Sanitizer builds keep every driver mapped to the end.
static int PinDriver(struct dl_phdr_info *info, size_t, void *) {
    // RTLD_NOLOAD takes only libraries that are already mapped, and RTLD_NODELETE keeps them so.
    // The handle is dropped because nothing closes it.
    if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
#endif

static void PinGraphicsDrivers() {
#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
    dl_iterate_phdr(PinDriver, nullptr);
#endif
}

bool OpenGLAvailable() {
    bool ok = GLProbeContext();
    PinGraphicsDrivers();
    return ok;
}

// Needs a usable context to be current and returns null without one. The brace initialiser zeroes
// the record, so the states not set below start at 0 and the lights start off.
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
    // Goes last, because it sends what the lines above recorded.
    ApplyAll(dev);
    return dev;
}

void DeviceRelease(GLDevice *dev) {
    if (!dev)
        return;
    // Comes while the device and its function table still exist.
    InstancingRelease(dev);
    GLUnwatchContext(dev->ContextGone);
    delete dev;
}

// Brings a lost device back on the context now current; if there is none, Param keeps its old
// value. The surface size is not taken from param: the viewport keeps the size last set.
void DeviceReset(GLDevice *dev, const D3DPRESENT_PARAMETERS *param) {
    if (!BindContext(dev))
        return;
    dev->Param = *param;
    ApplyAll(dev);
}

// The size is recorded even while the device is lost, and ApplyAll uses it once a context is
// bound.
void DeviceSetSurfaceSize(GLDevice *dev, int width, int height) {
    dev->SurfaceWidth = width;
    dev->SurfaceHeight = height;
    if (!dev->gl)
        return;
    dev->gl->glViewport(0, 0, width, height);
}

// False tells the caller that the device's context is not the current one or is gone. Success only
// flushes the commands; no buffers are swapped here.
bool DevicePresent(GLDevice *dev) {
    GLContextId ctx = GLCurrentContext();
    if (!ctx || ctx != dev->Context || !dev->gl)
        return false;
    dev->gl->glFlush();
    return true;
}

void DeviceClear(GLDevice *dev, unsigned flags, std::uint32_t argb, float z, unsigned stencil) {
    if (!dev->gl)
        return;
    GLFunctions *gl = dev->gl;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        // OpenGL takes red, green, blue, alpha as fractions: 0xFF336699 becomes 0.2, 0.4, 0.6 and
        // 1.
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
    // Puts back the recorded depth mask that the clear had to override.
    ApplyRenderState(dev, D3DRS_ZWRITEENABLE);
}

void DeviceSetRenderState(GLDevice *dev, D3DRENDERSTATETYPE state, unsigned value) {
    if (state > 255)
        return;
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
    // With no texture set, the filters would go to OpenGL's default texture. The value is recorded
    // all the same, and BindTexture applies it later.
    if (dev->Texture)
        ApplyTextureFilter(dev);
}

void DeviceSetTransform(GLDevice *dev, D3DTRANSFORMSTATETYPE type, const D3DXMATRIX *m) {
    switch (type) {
    case D3DTS_WORLD:
        dev->World = *m;
        LoadModelView(dev);
        break;
    case D3DTS_VIEW:
        dev->View = *m;
        // The lights are given in world space, so a new view means placing them again.
        PlaceLights(dev);
        break;
    case D3DTS_PROJECTION:
        dev->Projection = *m;
        LoadProjection(dev);
        break;
    }
}

void DeviceGetTransform(GLDevice *dev, D3DTRANSFORMSTATETYPE type, D3DXMATRIX *m) {
    switch (type) {
    case D3DTS_WORLD: *m = dev->World; break;
    case D3DTS_VIEW: *m = dev->View; break;
    case D3DTS_PROJECTION: *m = dev->Projection; break;
    }
}
