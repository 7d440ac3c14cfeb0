// Mesh batches: many copies of one mesh, each moved by its own offset, so that a region's
// cells of one mesh slot draw with one call per subset instead of one world transform and one
// draw per cell.
//
// Where the context can (gl_instancing.cpp), a batch holds only its offsets, 12 bytes a copy,
// and draws the mesh's own buffers once per copy by one instanced call. Elsewhere it holds one
// vertex buffer whose vertices are moved beforehand, the whole mesh per copy.
//
// A batch keeps no copy of what it uploaded: the copies are made in arrays shared by every
// batch and handed to OpenGL, which keeps its own. Kept copies doubled the drawing's memory
// (a million cells of the sample meshes would take gigabytes twice). A batch whose context
// has gone therefore draws nothing and says so (MeshBatchLost) until it is filled again.
// Its buffers' storage is reused from one filling to the next.
#include "platform/gl/gl_local.h"

#include <algorithm>
#include <vector>

struct GLBatch {
    GLDevice *Device;
    unsigned Generation;  // of the buffers; none made while it differs from the device's
    GLuint VertexBuffer, IndexBuffer;
    std::size_t VertexCapacity, IndexCapacity;  // the buffers' sizes in bytes
    bool Held;                                  // the buffers hold the last filling
    std::vector<MeshSubset> Subsets;            // the mesh's ranges of its index list
    std::size_t Copies;
    // Instanced: VertexBuffer holds the offsets, and the mesh is held for its buffers.
    GLMesh *Mesh;
};

static void LetGoOfMesh(GLBatch *b) {
    MeshRelease(b->Mesh);
    b->Mesh = nullptr;
}

// The copies being made, subset by subset so that each subset's triangles of every copy are
// one range: [Subsets[s].FirstIndex * Copies, ...). Kept between fillings, for their memory.
static std::vector<MeshVertex> Vertices;
static std::vector<std::uint32_t> Indices;

// Into the buffers, reusing their storage when it is large enough.
static void Upload(GLFunctions *gl, GLenum target, GLuint name, std::size_t *capacity,
                   const void *data, std::size_t bytes) {
    gl->glBindBuffer(target, name);
    if (bytes > *capacity) {
        gl->glBufferData(target, static_cast<std::ptrdiff_t>(bytes), data, GL_STATIC_DRAW);
        *capacity = bytes;
    } else if (bytes > 0) {
        gl->glBufferSubData(target, 0, static_cast<std::ptrdiff_t>(bytes), data);
    }
}

GLBatch *MeshBatchCreate(GLDevice *dev) {
    GLBatch *b = new GLBatch{};
    b->Device = dev;
    b->Generation = dev->Generation - 1;
    return b;
}

// The buffers' names, made again when they belong to a context that is gone.
static void NameBuffers(GLBatch *b) {
    GLDevice *dev = b->Device;
    if (b->Generation == dev->Generation)
        return;
    dev->gl->glGenBuffers(1, &b->VertexBuffer);
    dev->gl->glGenBuffers(1, &b->IndexBuffer);
    b->VertexCapacity = b->IndexCapacity = 0;
    b->Generation = dev->Generation;
}

void MeshBatchFill(GLBatch *b, GLMesh *mesh, const D3DXVECTOR3 *offsets, unsigned count) {
    const MeshFile &m = mesh->Data;
    b->Subsets.assign(m.Subsets, m.Subsets + m.NumMaterials);
    b->Copies = count;
    b->Held = false;
    LetGoOfMesh(b);
    GLDevice *dev = b->Device;
    GLFunctions *gl = dev->gl;
    if (!gl)
        return;
    if (dev->Instancing) {
        MeshHold(mesh);
        b->Mesh = mesh;
        NameBuffers(b);
        // The buffer of moved vertices a batch may have had before is given up.
        if (b->IndexCapacity > 0) {
            gl->glDeleteBuffers(1, &b->IndexBuffer);
            gl->glGenBuffers(1, &b->IndexBuffer);
            b->IndexCapacity = 0;
        }
        Upload(gl, GL_ARRAY_BUFFER, b->VertexBuffer, &b->VertexCapacity, offsets,
               std::size_t(count) * sizeof(D3DXVECTOR3));
        b->Held = true;
        return;
    }
    Vertices.resize(std::size_t(m.NumVertices) * count);
    MeshVertex *v = Vertices.data();
    for (unsigned k = 0; k < count; k++)
        for (std::uint32_t i = 0; i < m.NumVertices; i++, v++) {
            *v = m.Vertices[i];
            v->x += offsets[k].x;
            v->y += offsets[k].y;
            v->z += offsets[k].z;
        }
    Indices.resize(std::size_t(m.NumIndices) * count);
    std::uint32_t *idx = Indices.data();
    for (const MeshSubset &s : b->Subsets)
        for (unsigned k = 0; k < count; k++) {
            const auto base = static_cast<std::uint32_t>(std::size_t(k) * m.NumVertices);
            for (std::uint32_t i = 0; i < s.IndexCount; i++)
                *idx++ = base + m.Indices[s.FirstIndex + i];
        }
    NameBuffers(b);
    Upload(gl, GL_ARRAY_BUFFER, b->VertexBuffer, &b->VertexCapacity, Vertices.data(),
           Vertices.size() * sizeof(MeshVertex));
    Upload(gl, GL_ELEMENT_ARRAY_BUFFER, b->IndexBuffer, &b->IndexCapacity, Indices.data(),
           Indices.size() * sizeof(std::uint32_t));
    b->Held = true;
}

bool MeshBatchLost(const GLBatch *b) {
    return b && (!b->Held || b->Generation != b->Device->Generation || !b->Device->gl);
}

std::size_t MeshBatchBytes(const GLBatch *b) {
    return b ? b->VertexCapacity + b->IndexCapacity : 0;
}

void MeshBatchDrawSubset(GLBatch *b, unsigned subset) {
    if (subset >= b->Subsets.size() || b->Subsets[subset].IndexCount == 0 || b->Copies == 0 ||
        MeshBatchLost(b))
        return;
    if (b->Mesh) {
        DrawInstances(b->Mesh, subset, b->VertexBuffer, b->Copies);
        return;
    }
    GLDevice *dev = b->Device;
    GLFunctions *gl = dev->gl;
    const MeshSubset &s = b->Subsets[subset];
    BindMeshArrays(dev, b->VertexBuffer, b->IndexBuffer);
    gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.IndexCount * b->Copies),
                       GL_UNSIGNED_INT,
                       reinterpret_cast<void *>(s.FirstIndex * b->Copies * sizeof(std::uint32_t)));
}

void MeshBatchRelease(GLBatch *b) {
    if (!b)
        return;
    GLDevice *dev = b->Device;
    if (dev->gl && b->Generation == dev->Generation &&
        GLCurrentContext() == dev->Context) {
        dev->gl->glDeleteBuffers(1, &b->VertexBuffer);
        dev->gl->glDeleteBuffers(1, &b->IndexBuffer);
    }
    LetGoOfMesh(b);
    delete b;
}

void MeshBatchScratchRelease() {
    std::vector<MeshVertex>().swap(Vertices);
    std::vector<std::uint32_t>().swap(Indices);
}

void MeshBounds(const GLMesh *mesh, D3DXVECTOR3 *lo, D3DXVECTOR3 *hi) {
    *lo = *hi = D3DXVECTOR3{0, 0, 0};
    if (!mesh || mesh->Data.NumVertices == 0)
        return;
    const MeshVertex *v = mesh->Data.Vertices;
    *lo = *hi = D3DXVECTOR3{v[0].x, v[0].y, v[0].z};
    for (std::uint32_t i = 1; i < mesh->Data.NumVertices; i++) {
        lo->x = std::min(lo->x, v[i].x);
        lo->y = std::min(lo->y, v[i].y);
        lo->z = std::min(lo->z, v[i].z);
        hi->x = std::max(hi->x, v[i].x);
        hi->y = std::max(hi->y, v[i].y);
        hi->z = std::max(hi->z, v[i].z);
    }
}
