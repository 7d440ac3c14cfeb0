#include "platform/xfile/mesh_file.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files/file_bytes.h"
#include "platform/xfile/xfile_reader.h"

void MeshFileFree(MeshFile *mesh) {
    for (std::uint32_t i = 0; mesh->Materials && i < mesh->NumMaterials; i++)
        std::free(mesh->Materials[i].pTextureFilename);
    delete[] mesh->Vertices;
    delete[] mesh->Indices;
    delete[] mesh->Subsets;
    delete[] mesh->Materials;
    *mesh = MeshFile{};
}

static D3DCOLORVALUE Colour(const xfile::Colour &c) {
    return {c.r, c.g, c.b, c.a};
}

bool MeshFileRead(const char *path, MeshFile *mesh) {
    *mesh = MeshFile{};
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, &bytes)) return false;
    // A UTF-8 byte order mark before the header is dropped, as it always was.
    std::size_t skip = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) skip = 3;
    xfile::Mesh x;
    try {
        if (xfile::Read(bytes.data() + skip, bytes.size() - skip, &x) != xfile::Result::Ok) return false;
        std::vector<unsigned char>().swap(bytes);
        mesh->NumVertices = static_cast<std::uint32_t>(x.vertices.size());
        mesh->NumIndices = static_cast<std::uint32_t>(x.indices.size());
        mesh->NumMaterials = static_cast<std::uint32_t>(x.materials.size());
        mesh->Vertices = new MeshVertex[mesh->NumVertices];
        mesh->Indices = new std::uint32_t[mesh->NumIndices];
        mesh->Subsets = new MeshSubset[mesh->NumMaterials];
        mesh->Materials = new D3DXMATERIAL[mesh->NumMaterials]{};
    } catch (const std::bad_alloc &) {
        MeshFileFree(mesh);
        return false;
    }
    for (std::uint32_t i = 0; i < mesh->NumVertices; i++) {
        const xfile::Vertex &v = x.vertices[i];
        mesh->Vertices[i] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v};
    }
    std::memcpy(mesh->Indices, x.indices.data(), x.indices.size() * sizeof(std::uint32_t));
    for (std::uint32_t i = 0; i < mesh->NumMaterials; i++) {
        mesh->Subsets[i] = {x.subsets[i].first_index, x.subsets[i].index_count};
        const xfile::Material &m = x.materials[i];
        D3DXMATERIAL &out = mesh->Materials[i];
        out.MatD3D.Diffuse = Colour(m.diffuse);
        out.MatD3D.Ambient = Colour(m.ambient);
        out.MatD3D.Specular = Colour(m.specular);
        out.MatD3D.Emissive = Colour(m.emissive);
        out.MatD3D.Power = m.power;
        out.pTextureFilename = m.has_texture ? strdup(m.texture.c_str()) : nullptr;
    }
    return true;
}
