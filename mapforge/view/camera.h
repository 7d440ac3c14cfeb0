// The camera the keys fly, and its per-frame matrices.
#pragma once

#include "platform/math/d3dx_math.h"
#include "view/view_state.h"

// Degrees to radians, as a 32-bit float.
constexpr float k = 0.0174532924f;

// CameraPos, RotX, RotY, LookPos, mRotX, mRotY and mWorld are declared in view_state.h.

// This frame's camera: mRotX, mRotY, mWorld and LookPos from the pitch and yaw, then the
// device's view (from CameraPos toward LookPos) and projection.
void SetCamera();

// Applies the keys that are down now: 5 units or 1 degree per call, movement turned by the
// yaw only.
void InputKey(D3DXVECTOR3 *CameraPos, float *RotX, float *RotY);
