// The mesh slots: the four meshes a map's cells are drawn with, and the fixed mesh Target.
#pragma once

#include <string>
#include <vector>

#include "platform/gl/gl_device.h"
#include "view/view_state.h"

// XFILE, the slots Obj, Target and MeshSlotsRevision are in view_state.h. Whatever keeps
// something made from a slot's mesh compares MeshSlotsRevision to know that the mesh may
// have been replaced.
// The folder every slot file is read from, check.x included.
extern const char XFilePrefix[];

void LoadMesh(XFILE *XFile, const char *FName);
void ReleaseMesh(XFILE *XFile);
void DrawMesh(XFILE *XFile);
// The same, subset by subset with the slot's materials and textures, for a batch made of
// this slot's mesh.
void DrawMeshBatch(XFILE *XFile, GLBatch *batch);

// After a map load: slots 1..3 emptied, then slot 0 from CPXName and one slot per X-file
// entry numbered 0..3. The map's entries whose mesh could not be loaded, as the map names them.
std::vector<std::string> XFileLoadAll();
// A listener of MapChanged: XFileLoadAll when another X-file list is in place (a load, or the
// undo or redo of one) and there is a device to load onto; one box then names the map's
// meshes that could not be had.
void XFileFollowMap();
// At exit: every slot released.
void XFileReleaseAll();
