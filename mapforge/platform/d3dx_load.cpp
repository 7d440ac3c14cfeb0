/*
 * Opens meshes and textures by the names that map data carries: each name goes through
 * ResolveFileName first, and the outputs are cleared before any step can fail, so a false return
 * leaves them null.
 */
#include "platform/d3dx_load.h"

#include "platform/file_lookup.h"
#include "platform/mesh_file.h"

#include <QImage>
#include <QString>

#include <cstdlib>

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
    // The names were allocated for free and the array for delete[]; the names go first because the
    // array holds the only pointers used to reach them.
    for (unsigned i = 0; i < num; i++)
        std::free(materials[i].pTextureFilename);
    delete[] materials;
}

bool D3DXCreateTextureFromFileA(GLDevice *dev, const char *file, GLTexture **texture) {
    *texture = nullptr;
    char path[1024];
    if (!file || !ResolveFileName(file, path, sizeof path))
        return false;
    QImage img(QString::fromLocal8Bit(path));
    if (img.isNull())
        return false;
    // Four bytes per pixel leave no padding at the ends of rows, so width and height alone
    // describe the buffer.
    img.convertTo(QImage::Format_RGBA8888);
    *texture = TextureCreate(dev, img.constBits(), img.width(), img.height());
    return true;
}
