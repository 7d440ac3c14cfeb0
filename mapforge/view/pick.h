// Pointing at cells. The ray from the camera of the frame last drawn through the pixel under
// the mouse pointer is met with each occupied cell's box (one cell width on each side,
// centred on the cell's position); the nearest box it enters is the highlighted cell, and
// the face it enters by says where a click places a cell: in the neighbour across that face.
// Where the ray meets no cell, a click places on the build plane (build_plane.h), or nowhere.
#pragma once

#include "map/map_list.h"
#include "platform/math/d3dx_math.h"
#include "view/view_state.h"

#include <cstddef>

// PickResult and Pick, the result for the pointer now, are in view_state.h.

// The pointer in back-buffer pixels (0..BackBufferWidth, 0..BackBufferHeight), or gone.
void PickPointer(float x, float y);
void PickLeave();
// Called by the frame once its camera is set: the pick follows this frame's camera.
void PickFrame();
// Works the pick out again with the last frame's camera (after a change of the map, or
// before a click acts on it).
void PickUpdate();
// The ray through the pointer with the last frame's camera; false while the pointer is not
// over the view.
bool PickPointerRay(D3DXVECTOR3 *eye, D3DXVECTOR3 *dir, float *reach);

// The direction of the ray through the point (px, py) of a width x height back buffer
// (pixel i spans i to i + 1) for a camera with pitch rotx and yaw roty in degrees, as the
// frame's view and projection draw it: a unit vector. The result is how far along it the
// far plane lies, beyond which nothing is drawn.
float PickRay(float rotx, float roty, float px, float py, int width, int height,
              D3DXVECTOR3 *dir);
// Meets the ray (up to reach along it) with the cells of the map drawn at cell width linew;
// fills everything but Inside.
void PickCells(const D3DXVECTOR3 &eye, const D3DXVECTOR3 &dir, float reach, int linew,
               PickResult *out);

// Draws the highlighted cell's box as a thin wireframe, in a colour no map uses.
constexpr unsigned PickColour = 0xFFFF00FFu;  // magenta
void DrawPickBox();
// The overlay's third line: "cell x:X y:Y z:Z code:C" over a cell, "empty x:X y:Y z:Z"
// where a click would place one on the build plane; "" when the pointer is not over the view.
void PickOverlayLine(char *buf, std::size_t size);
