// Meshes and textures: each keeps a copy of its data, uploaded to the device's context when
// made and again when a new context has taken over, as Direct3D's managed pool does.
#include "platform/gl/gl_local.h"

#include <algorithm>
#include <cstring>
#include <vector>

// OpenGL 2.1 keeps filters in each texture object, while the record has one set for stage 0. This
// writes to whichever texture is bound at the moment, so callers bind the right one first. A
// linear MINFILTER with a point MIPFILTER, for instance, becomes GL_LINEAR_MIPMAP_NEAREST.
void ApplyTextureFilter(GLDevice *dev) {
    if (!dev->gl)
        return;
    GLFunctions *gl = dev->gl;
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

// The next mipmap level of an RGBA image: each pixel the mean of the 2 x 2 block (fewer at
// an odd edge) it covers, as OpenGL's box filter makes them; sides halve down to 1.
static std::vector<unsigned char> HalveImage(const std::vector<unsigned char> &src, int w,
                                             int h) {
    const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
    std::vector<unsigned char> dst(std::size_t(nw) * std::size_t(nh) * 4);
    for (int y = 0; y < nh; y++)
        for (int x = 0; x < nw; x++) {
            // The clamps matter once a side is down to 1: with w = 1, x0 and x1 are both 0, so the
            // pixel counts twice and the divisor can stay 4.
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int c = 0; c < 4; c++) {
                const auto at = [&](int px, int py) {
                    return unsigned(src[(std::size_t(py) * std::size_t(w) + std::size_t(px)) * 4 +
                                        std::size_t(c)]);
                };
                const unsigned sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                // Adding 2 rounds to the nearest value: a sum of 6 gives 8 / 4 = 2, where plain
                // division would give 1. The largest sum, 4 x 255 = 1020, still gives 255.
                dst[(std::size_t(y) * std::size_t(nw) + std::size_t(x)) * 4 + std::size_t(c)] =
                    static_cast<unsigned char>((sum + 2) / 4);
            }
        }
    return dst;
}

void UploadTexture(GLTexture *tex) {
    if (!tex->Device->gl)
        return;
    GLDevice *dev = tex->Device;
    GLFunctions *gl = dev->gl;
    gl->glGenTextures(1, &tex->Name);
    gl->glBindTexture(GL_TEXTURE_2D, tex->Name);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex->Width, tex->Height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, tex->Pixels);
    // The mipmaps are made here rather than by GL_GENERATE_MIPMAP: Mesa's software renderer
    // makes them by drawing, and compiling the programs for that took most of a second of
    // the editor's start-up on a loaded machine, longer than the rest of the texture work.
    std::vector<unsigned char> level(tex->Pixels, tex->Pixels + std::size_t(tex->Width) *
                                                                 std::size_t(tex->Height) * 4);
    int w = tex->Width, h = tex->Height;
    // Runs until the level just sent is 1 x 1: a 4 x 2 texture gets 2 x 1 and then 1 x 1. OpenGL
    // treats a texture with a gap in this chain as incomplete under the mipmap filters and does
    // not sample it.
    for (GLint n = 1; w > 1 || h > 1; n++) {
        level = HalveImage(level, w, h);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        gl->glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data());
    }
    tex->Generation = dev->Generation;
}

void BindTexture(GLDevice *dev) {
    if (!dev->gl)
        return;
    GLFunctions *gl = dev->gl;
    GLTexture *tex = dev->Texture;
    if (!tex) {
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glDisable(GL_TEXTURE_2D);
        return;
    }
    // A texture made while the device was lost still has generation 0, which no bound device has,
    // so it too is uploaded here on first use.
    if (tex->Generation != dev->Generation)
        UploadTexture(tex);
    gl->glBindTexture(GL_TEXTURE_2D, tex->Name);
    // Filters may have changed while another texture was bound, so they are given again at every
    // bind.
    ApplyTextureFilter(dev);
    gl->glEnable(GL_TEXTURE_2D);
}

// The device keeps only the pointer and does not own the texture; TextureRelease clears it from
// stage 0. Null turns texturing off. Stages other than 0 are ignored.
void DeviceSetTexture(GLDevice *dev, unsigned stage, GLTexture *tex) {
    if (stage != 0)
        return;
    dev->Texture = tex;
    BindTexture(dev);
}

void UploadMesh(GLMesh *mesh) {
    if (!mesh->Device->gl)
        return;
    GLFunctions *gl = mesh->Device->gl;
    gl->glGenBuffers(1, &mesh->VertexBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mesh->VertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER,
                     static_cast<std::ptrdiff_t>(mesh->Data.NumVertices * sizeof(MeshVertex)),
                     mesh->Data.Vertices, GL_STATIC_DRAW);
    gl->glGenBuffers(1, &mesh->IndexBuffer);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->IndexBuffer);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<std::ptrdiff_t>(mesh->Data.NumIndices * sizeof(std::uint32_t)),
                     mesh->Data.Indices, GL_STATIC_DRAW);
    // Stamped only after a real upload. When the device is lost the early return leaves the old
    // stamp, and MeshDrawSubset tries again later.
    mesh->Generation = mesh->Device->Generation;
}

// Takes over the arrays that data points to and empties the caller's struct, so that only the mesh
// frees them. The caller's own hold is the first one.
GLMesh *MeshCreate(GLDevice *dev, MeshFile *data) {
    GLMesh *mesh = new GLMesh{};
    mesh->Device = dev;
    mesh->Data = *data;
    mesh->Holds = 1;
    *data = MeshFile{};
    UploadMesh(mesh);
    return mesh;
}

// Uses gl without a null check, so the caller must know that the device is bound.
void BindMeshArrays(GLDevice *dev, GLuint vertices, GLuint indices) {
    GLFunctions *gl = dev->gl;
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertices);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    gl->glEnableClientState(GL_VERTEX_ARRAY);
    gl->glEnableClientState(GL_NORMAL_ARRAY);
    gl->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const GLsizei stride = sizeof(MeshVertex);
    // With a buffer bound to GL_ARRAY_BUFFER these pointers are read as byte offsets into it,
    // which is why the binding comes first.
    gl->glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<void *>(offsetof(MeshVertex, x)));
    gl->glNormalPointer(GL_FLOAT, stride, reinterpret_cast<void *>(offsetof(MeshVertex, nx)));
    gl->glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void *>(offsetof(MeshVertex, u)));
}

void MeshDrawSubset(GLMesh *mesh, unsigned subset) {
    // The range test must come first, as it guards the read of Subsets.
    if (subset >= mesh->Data.NumMaterials || mesh->Data.Subsets[subset].IndexCount == 0)
        return;
    GLDevice *dev = mesh->Device;
    GLFunctions *gl = dev->gl;
    if (!gl)
        return;
    if (mesh->Generation != dev->Generation)
        UploadMesh(mesh);
    BindMeshArrays(dev, mesh->VertexBuffer, mesh->IndexBuffer);
    const MeshSubset &s = mesh->Data.Subsets[subset];
    // The last argument is a byte offset into the index buffer: a FirstIndex of 36 becomes 36 x 4
    // = 144.
    gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.IndexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void *>(s.FirstIndex * sizeof(std::uint32_t)));
}

void MeshHold(GLMesh *mesh) { mesh->Holds++; }

// A mesh held by its owner and one batch has Holds at 2: the first release leaves 1 and returns,
// the second reaches 0 and frees it. The device must still exist then, as it is read below.
void MeshRelease(GLMesh *mesh) {
    if (!mesh || --mesh->Holds > 0)
        return;
    GLDevice *dev = mesh->Device;
    // The names mean something only in the context they were made in. Under another current
    // context the same numbers could belong to other buffers, so they are left alone.
    if (dev->gl && mesh->Generation == dev->Generation &&
        GLCurrentContext() == dev->Context) {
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
    std::memcpy(tex->Pixels, rgba, bytes);
    // Starts at the first alpha byte, steps a pixel at a time and stops at the first one below
    // 255.
    for (std::size_t i = 3; i < bytes && !tex->Translucent; i += 4)
        tex->Translucent = rgba[i] != 255;
    UploadTexture(tex);
    BindTexture(dev);  // creation bound the new texture; stage 0 keeps what was set on it
    return tex;
}

bool TextureTranslucent(const GLTexture *tex) { return tex && tex->Translucent; }

void TextureRelease(GLTexture *tex) {
    if (!tex)
        return;
    GLDevice *dev = tex->Device;
    // Stage 0 must let go of the texture before it is freed, or the next BindTexture would read
    // freed memory.
    if (dev->Texture == tex) {
        dev->Texture = nullptr;
        if (GLCurrentContext() == dev->Context)
            BindTexture(dev);
    }
    if (dev->gl && tex->Generation == dev->Generation &&
        GLCurrentContext() == dev->Context)
        dev->gl->glDeleteTextures(1, &tex->Name);
    delete[] tex->Pixels;
    delete tex;
}
