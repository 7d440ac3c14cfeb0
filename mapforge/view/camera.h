// The camera the keys fly, and its per-frame matrices.
#pragma once

#include "platform/math/d3dx_math.h"

// Degrees to radians, as a 32-bit float.
constexpr float k = 0.0174532924f;

// Kept for the whole run; neither loading nor editing a map moves them.
extern D3DXVECTOR3 CameraPos;  // (0, 0, -200) at start
extern float RotX;             // pitch in degrees, positive looks down, within -80..80
extern float RotY;             // yaw in degrees, positive turns toward +x
// Recomputed every frame; nothing carries over between frames.
extern D3DXVECTOR3 LookPos;
extern D3DXMATRIX mRotX;
extern D3DXMATRIX mRotY;
extern D3DXMATRIX mWorld;

// This frame's camera: mRotX, mRotY, mWorld and LookPos from the pitch and yaw, then the
// device's view (from CameraPos toward LookPos) and projection.
void SetCamera();

// Applies the keys that are down now: 5 units or 1 degree per call, movement turned by the
// yaw only.
void InputKey(D3DXVECTOR3 *CameraPos, float *RotX, float *RotY);
