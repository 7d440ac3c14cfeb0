// D3DX's file loaders on the GL device: a mesh with its materials from an X file, and a
// texture from an image file. Names may use '\' between folders and may differ in case from
// the file on disk (see file_lookup.h); they resolve against the current directory.
#pragma once

#include "platform/gl/gl_device.h"

constexpr unsigned D3DXMESH_MANAGED = 0x220;

// On success *materials is a new array of *num materials (texture names as the file stores
// them), to be given back with D3DXMaterialsRelease. Options are accepted for the record:
// every mesh keeps a copy of its data, as the managed pool does.
bool D3DXLoadMeshFromXA(const char *file, unsigned options, GLDevice *dev,
                        D3DXMATERIAL **materials, unsigned *num, GLMesh **mesh);
void D3DXMaterialsRelease(D3DXMATERIAL *materials, unsigned num);

// Any image format the shell decodes (image_codec.h: BMP, PNG, JPEG at least), with
// mipmaps. A null or missing name fails.
bool D3DXCreateTextureFromFileA(GLDevice *dev, const char *file, GLTexture **texture);
