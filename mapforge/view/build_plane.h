// The build plane: a horizontal grid at a chosen layer. Where the pointer's ray meets no cell
// it meets the plane, and a click places a cell of that layer there; above the horizon (or
// beyond the far plane) there is nothing to place on, and a click places nothing.
#pragma once

#include "platform/math/d3dx_math.h"

// The grid Y of the cells a click on the plane places; the plane is their bottom face, half
// a cell width below their centres. 0 at start; PageUp and PageDown move it one layer. Kept
// for the whole run: a load leaves it where the user put it.
extern int PlaneLayer;

// Moves the plane by layers, staying inside the grid.
void PlaneRaise(int layers);

// Where the ray (from eye along the unit dir, up to reach) meets the plane of cell width
// linew: the cell of the plane's layer there. False when it does not meet it.
bool PlaneTarget(const D3DXVECTOR3 &eye, const D3DXVECTOR3 &dir, float reach, int linew,
                 int target[3]);

// The plane's faint grid around the pointed place (or below the camera), drawn into the
// scene after the cells so that they hide it. Drawn only while the pointer is over the view.
constexpr unsigned PlaneColour = 0x38FFFFFFu;  // white, a fifth opaque
void DrawBuildPlane();
