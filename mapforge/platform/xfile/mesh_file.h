// Reading an X file (text, binary or compressed) into plain arrays, the part of
// D3DXLoadMeshFromX that needs no graphics device. Coordinates stay as the file has them
// (left-handed, clockwise faces); there is one subset per material, subset i drawn with
// material i.
#pragma once

#include "platform/xfile/mesh_types.h"

#include <cstdint>

struct MeshVertex {
    float x, y, z;     // position
    float nx, ny, nz;  // normal (zero where the file has none)
    float u, v;        // texture coordinate, Direct3D's convention (v grows downward)
};

// One run of triangles in the index array.
struct MeshSubset {
    std::uint32_t FirstIndex;
    std::uint32_t IndexCount;
};

// Owned by whoever holds it; MeshFileFree releases the arrays and the texture names.
struct MeshFile {
    MeshVertex *Vertices;
    std::uint32_t NumVertices;
    std::uint32_t *Indices;       // three per triangle, subset by subset
    std::uint32_t NumIndices;
    MeshSubset *Subsets;          // NumMaterials entries
    D3DXMATERIAL *Materials;      // NumMaterials entries; names owned (malloc)
    std::uint32_t NumMaterials;
};

// Fills mesh (which must be empty) from the file at path, used exactly as given. False when
// the file cannot be read (to its end, without an error), the guard refuses it
// (xfile_guard.h) or it holds no geometry; mesh is then left empty. Nothing is thrown.
bool MeshFileRead(const char *path, MeshFile *mesh);
void MeshFileFree(MeshFile *mesh);
