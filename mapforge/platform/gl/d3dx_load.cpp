#include "platform/gl/d3dx_load.h"

#include "platform/files/file_bytes.h"
#include "platform/files/file_lookup.h"
#include "platform/image/image_codec.h"
#include "platform/xfile/mesh_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

bool D3DXLoadMeshFromXA(const char *file, unsigned, GLDevice *dev, D3DXMATERIAL **materials,
                        unsigned *num, GLMesh **mesh) {
    *materials = nullptr;
    *num = 0;
    *mesh = nullptr;
    char path[1024];
    if (!file || !ResolveFileName(file, path, sizeof path))
        return false;
    MeshFile data;
    if (!MeshFileRead(path, &data))
        return false;
    *materials = data.Materials;
    *num = data.NumMaterials;
    data.Materials = nullptr;  // the subsets stay with the mesh, the materials go back
    *mesh = MeshCreate(dev, &data);
    return true;
}

void D3DXMaterialsRelease(D3DXMATERIAL *materials, unsigned num) {
    if (!materials)
        return;
    for (unsigned i = 0; i < num; i++)
        std::free(materials[i].pTextureFilename);
    delete[] materials;
}

// The file is read by its bytes, so that a code page 932 name opens too. Its suffix hints the
// format, as it does when a decoder opens the file by name.
static bool ImageFromFile(const char *path, RgbaImage *img) {
    std::vector<unsigned char> data;
    if (!ReadFileBytes(path, &data)) return false;
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    std::string suffix = dot && (!slash || dot > slash) ? dot + 1 : "";
    for (char &c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return DecodeImage(data.data(), data.size(), suffix.c_str(), img);
}

bool D3DXCreateTextureFromFileA(GLDevice *dev, const char *file, GLTexture **texture) {
    *texture = nullptr;
    char path[1024];
    if (!file || !ResolveFileName(file, path, sizeof path))
        return false;
    RgbaImage img;
    if (!ImageFromFile(path, &img))
        return false;
    *texture = TextureCreate(dev, img.Pixels.data(), img.Width, img.Height);
    return true;
}
