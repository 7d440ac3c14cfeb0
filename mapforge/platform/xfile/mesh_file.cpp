#include "platform/xfile/mesh_file.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files/file_bytes.h"
#include "platform/xfile/xfile_guard.h"
#include "platform/xfile/xfile_mszip.h"

static bool MeshFromFile(const std::vector<unsigned char> &bytes, MeshFile *mesh);

static D3DCOLORVALUE MaterialColour(const aiMaterial *mat, const char *key, unsigned type,
                                    unsigned index, D3DCOLORVALUE fallback) {
    aiColor4D c;
    if (mat->Get(key, type, index, c) != AI_SUCCESS)
        return fallback;
    return {c.r, c.g, c.b, c.a};
}

void MeshFileFree(MeshFile *mesh) {
    for (std::uint32_t i = 0; mesh->Materials && i < mesh->NumMaterials; i++)
        std::free(mesh->Materials[i].pTextureFilename);
    delete[] mesh->Vertices;
    delete[] mesh->Indices;
    delete[] mesh->Subsets;
    delete[] mesh->Materials;
    *mesh = MeshFile{};
}

bool MeshFileRead(const char *path, MeshFile *mesh) {
    *mesh = MeshFile{};
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, &bytes)) return false;
    // The importer drops a UTF-8 byte order mark itself; dropped here, the guard reads the
    // same bytes the importer does.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes.erase(bytes.begin(), bytes.begin() + 3);
    // Compressed files go to the importer inflated, so that it reads exactly what the guard
    // has checked and never sizes a buffer from the compressed stream.
    if (!XFileUnpack(&bytes) || !XFileCountsFit(bytes.data(), bytes.size())) return false;
    try {
        return MeshFromFile(bytes, mesh);
    } catch (...) {
        // The importer reports bad files by its result; what it throws beyond that (out of
        // memory, a reader's own exception) fails this mesh and nothing else.
        MeshFileFree(mesh);
        return false;
    }
}

static bool MeshFromFile(const std::vector<unsigned char> &bytes, MeshFile *mesh) {
    if (bytes.empty()) return false;
    Assimp::Importer importer;
    // ConvertToLeftHanded undoes the importer's own flip to right-handed space, so positions,
    // normals, texture coordinates and face order come back as the file holds them.
    // PreTransformVertices bakes the frame hierarchy in and merges the pieces that share a
    // material, which is what D3DX hands back as one mesh.
    const aiScene *scene = importer.ReadFileFromMemory(
        bytes.data(), bytes.size(), aiProcess_ConvertToLeftHanded | aiProcess_Triangulate |
                  aiProcess_PreTransformVertices | aiProcess_SortByPType,
        "x");
    if (!scene || !scene->mRootNode || scene->mNumMaterials == 0)
        return false;

    std::uint32_t nverts = 0, nidx = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh *am = scene->mMeshes[m];
        if (!(am->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
            continue;
        nverts += am->mNumVertices;
        for (unsigned f = 0; f < am->mNumFaces; f++)
            if (am->mFaces[f].mNumIndices == 3)
                nidx += 3;
    }
    if (nidx == 0)
        return false;

    mesh->NumMaterials = scene->mNumMaterials;
    mesh->Vertices = new MeshVertex[nverts];
    mesh->Indices = new std::uint32_t[nidx];
    mesh->Subsets = new MeshSubset[mesh->NumMaterials];
    mesh->Materials = new D3DXMATERIAL[mesh->NumMaterials];

    // Vertices in the importer's mesh order; indices grouped by material so that each subset
    // is one contiguous run.
    std::vector<std::uint32_t> base(scene->mNumMeshes);
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh *am = scene->mMeshes[m];
        base[m] = mesh->NumVertices;
        if (!(am->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
            continue;
        for (unsigned v = 0; v < am->mNumVertices; v++) {
            MeshVertex &out = mesh->Vertices[mesh->NumVertices++];
            out = MeshVertex{};
            out.x = am->mVertices[v].x;
            out.y = am->mVertices[v].y;
            out.z = am->mVertices[v].z;
            if (am->mNormals) {
                out.nx = am->mNormals[v].x;
                out.ny = am->mNormals[v].y;
                out.nz = am->mNormals[v].z;
            }
            if (am->mTextureCoords[0]) {
                out.u = am->mTextureCoords[0][v].x;
                out.v = am->mTextureCoords[0][v].y;
            }
        }
    }
    for (std::uint32_t mat = 0; mat < mesh->NumMaterials; mat++) {
        MeshSubset &sub = mesh->Subsets[mat];
        sub.FirstIndex = mesh->NumIndices;
        for (unsigned m = 0; m < scene->mNumMeshes; m++) {
            const aiMesh *am = scene->mMeshes[m];
            if (am->mMaterialIndex != mat || !(am->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
                continue;
            for (unsigned f = 0; f < am->mNumFaces; f++) {
                const aiFace &face = am->mFaces[f];
                if (face.mNumIndices != 3)
                    continue;
                for (unsigned k = 0; k < 3; k++)
                    mesh->Indices[mesh->NumIndices++] = base[m] + face.mIndices[k];
            }
        }
        sub.IndexCount = mesh->NumIndices - sub.FirstIndex;

        const aiMaterial *am = scene->mMaterials[mat];
        D3DXMATERIAL &out = mesh->Materials[mat];
        out = D3DXMATERIAL{};
        out.MatD3D.Diffuse = MaterialColour(am, AI_MATKEY_COLOR_DIFFUSE, {1, 1, 1, 1});
        out.MatD3D.Ambient = MaterialColour(am, AI_MATKEY_COLOR_AMBIENT, {0, 0, 0, 1});
        out.MatD3D.Specular = MaterialColour(am, AI_MATKEY_COLOR_SPECULAR, {0, 0, 0, 1});
        out.MatD3D.Emissive = MaterialColour(am, AI_MATKEY_COLOR_EMISSIVE, {0, 0, 0, 1});
        float power = 0;
        if (am->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS)
            out.MatD3D.Power = power;
        aiString tex;
        if (am->GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS && tex.length > 0)
            out.pTextureFilename = strdup(tex.C_Str());
    }
    return true;
}
