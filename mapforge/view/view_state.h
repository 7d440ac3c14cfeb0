// The view's state, together: the device and what is made on it, the camera, the frame-rate
// count, the mesh slots, the pick and the help panel. Each line says how long it lives; each
// is defined in the file of the module that owns it.
#pragma once

#include <cstdint>

#include "map/map_list.h"
#include "platform/gl/gl_device.h"
#include "platform/math/d3dx_math.h"

// One loaded X-file mesh; empty when lpMesh is null (count 0, no arrays). Owns its arrays
// and one reference on the mesh and on each texture.
struct XFILE {
    GLMesh *lpMesh;
    unsigned NumMaterials;
    D3DMATERIAL9 *Materials;  // NumMaterials entries, ambient equal to diffuse
    GLTexture **lpTextures;   // NumMaterials entries, null where there is no texture
};

// What the pointer is over (pick.h says how it is worked out).
struct PickResult {
    bool Inside;     // the pointer is over the view
    Data *Cell;      // the nearest cell the ray enters, or null; valid until the map changes
    int Face[3];     // with a cell: the grid step across the face the ray enters by
    bool HasTarget;  // where a click places a cell, when there is a place
    int Target[3];
    bool Outside;    // the place a click would take is outside the grid: it places nothing
};

// device.cpp: the device and what is made on it, from start-up to shutdown.
extern GLDevice *lpD3DDevice;         // the device on the view's OpenGL context
extern OverlayFont *lpFont;           // the overlay font; null skips the overlay
extern D3DPRESENT_PARAMETERS param;   // set before the device is made; kept for resetting it
extern int adapter;                   // always 0, the default adapter
// Set by the window or the off-screen renderer with the device: makes the device's context
// current, since work outside a frame (loading meshes) may find another context current.
extern void (*MakeDeviceCurrent)();

// camera.cpp: kept for the whole run; neither loading nor editing a map moves them.
extern D3DXVECTOR3 CameraPos;  // (0, 0, -200) at start
extern float RotX;             // pitch in degrees, positive looks down, within -80..80
extern float RotY;             // yaw in degrees, positive turns toward +x
// camera.cpp: recomputed every frame; nothing carries over between frames.
extern D3DXVECTOR3 LookPos;
extern D3DXMATRIX mRotX;
extern D3DXMATRIX mRotY;
extern D3DXMATRIX mWorld;

// fps.cpp: kept for the whole run; the first frame closes a counting window at once.
extern int FPS;                  // frames counted in the current window
extern int SaveFPS;              // frames of the last completed window: the number shown
extern std::uint32_t SaveTime;   // when the current window began (timeGetTime)

// xfile.cpp: slot 0 is the check-point mesh (CPXName), slots 1..3 the meshes the map names;
// empty at start, filled by each map load (and its undo and redo), released at exit.
extern XFILE Obj[4];
// xfile.cpp: loaded from "usoda.x" at start and released at exit; nothing draws it.
extern XFILE Target;
// xfile.cpp: counts every load and release of a mesh slot (Target's too), for the whole run.
extern unsigned MeshSlotsRevision;

// pick.cpp: the result for the pointer now; from start-up to shutdown. No pointer: nothing.
extern PickResult Pick;

// help.cpp: whether the help panel is shown; F2 toggles it. Kept for the whole run.
extern bool HelpShown;
// snapshot.cpp: true only while F12 draws its picture's frame, which then leaves out what
// belongs to the tools (the pointer's outline and line, the notes, the help).
extern bool PictureFrame;
