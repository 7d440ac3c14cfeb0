#include "platform/gl/d3dx_load.h"

#include "platform/files/file_bytes.h"
#include "platform/files/file_lookup.h"
#include "platform/xfile/mesh_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdlib>
#include <cstring>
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

// The file is opened by its bytes: Qt's file names are UTF-8, which a code page 932 name
// is not. Its suffix hints the format, as it does when Qt opens the file by name.
static QImage ImageFromFile(const char *path) {
    std::vector<unsigned char> data;
    if (!ReadFileBytes(path, &data)) return {};
    QByteArray bytes(reinterpret_cast<const char *>(data.data()), static_cast<qsizetype>(data.size()));
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    QByteArray suffix = dot && (!slash || dot > slash) ? QByteArray(dot + 1).toLower() : QByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage img = QImageReader(&buffer, suffix).read();
    return img.isNull() ? QImage::fromData(bytes) : img;
}

bool D3DXCreateTextureFromFileA(GLDevice *dev, const char *file, GLTexture **texture) {
    *texture = nullptr;
    char path[1024];
    if (!file || !ResolveFileName(file, path, sizeof path))
        return false;
    QImage img = ImageFromFile(path);
    if (img.isNull())
        return false;
    img.convertTo(QImage::Format_RGBA8888);
    *texture = TextureCreate(dev, img.constBits(), img.width(), img.height());
    return true;
}
