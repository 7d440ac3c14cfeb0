// The mesh slots: the four meshes a map's cells are drawn with, and the fixed mesh Target.
#pragma once

#include "platform/gl/gl_device.h"

#include <string>
#include <vector>

// One loaded X-file mesh; empty when lpMesh is null (count 0, no arrays). Owns its arrays
// and one reference on the mesh and on each texture.
struct XFILE {
    GLMesh *lpMesh;
    unsigned NumMaterials;
    D3DMATERIAL9 *Materials;  // NumMaterials entries, ambient equal to diffuse
    GLTexture **lpTextures;   // NumMaterials entries, null where there is no texture
};

// Slot 0 is the check-point mesh (CPXName), slots 1..3 the meshes the map names; empty at
// start, filled by each map load, released at exit.
extern XFILE Obj[4];
// Loaded from "usoda.x" at start and released at exit; nothing draws it.
extern XFILE Target;
// The folder every slot file is read from, check.x included.
extern const char XFilePrefix[];

void LoadMesh(XFILE *XFile, const char *FName);
void ReleaseMesh(XFILE *XFile);
void DrawMesh(XFILE *XFile);
// The same, subset by subset with the slot's materials and textures, for a batch made of
// this slot's mesh.
void DrawMeshBatch(XFILE *XFile, GLBatch *batch);
// Counts every load and release of a mesh slot (Target's too): whatever keeps something
// made from a slot's mesh compares it to know that the mesh may have been replaced.
extern unsigned MeshSlotsRevision;

// After a map load: slots 1..3 emptied, then slot 0 from CPXName and one slot per X-file
// entry numbered 0..3. The map's entries whose mesh could not be loaded, as the map names them.
std::vector<std::string> XFileLoadAll();
// A listener of MapChanged: XFileLoadAll when another X-file list is in place (a load, or the
// undo or redo of one) and there is a device to load onto; one box then names the map's
// meshes that could not be had.
void XFileFollowMap();
// At exit: every slot released.
void XFileReleaseAll();
