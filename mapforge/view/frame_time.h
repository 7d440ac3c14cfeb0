// The key camera's pace: its steps are a 60-frames-a-second frame's, so that holding a key
// moves the camera as far in a second whatever the frame rate.
#pragma once

#include "platform/math/d3dx_math.h"

// The frame rate that the key steps are counted in.
constexpr float StepFramesPerSecond = 60.0f;
// The longest time one frame may stand for: after a stall (a dialog closed, a slow load) the
// camera goes on from where it was instead of jumping.
constexpr unsigned LongestStepMs = 250;

// Called once per frame: how many 60-per-second steps the time since the last call stands
// for (1 on the first call), at most LongestStepMs' worth.
float FrameStepScale();

// MAPFORGE_FRAME_SLEEP_MS in the environment (read once) makes every frame sleep that many
// milliseconds, to see the editor at a low frame rate; called once per frame.
void FrameSleep();

// InputKey for this frame: its steps scaled by FrameStepScale, the pitch held within the
// keys' limits.
void InputKeyPaced(D3DXVECTOR3 *CameraPos, float *RotX, float *RotY);
