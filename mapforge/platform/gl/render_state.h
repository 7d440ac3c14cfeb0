// The lighting switch of the frame's drawing code. The view installs the real switch once its
// OpenGL context exists; until then, and in tests that draw nothing, the switch only records
// the last value.
#pragma once

using LightingSwitch = void (*)(bool on);

// Installs the function that turns lighting on and off; null restores the recording stub.
void SetLightingSwitch(LightingSwitch fn);

// The editor's D3DRS_LIGHTING: turns fixed-function lighting on or off.
void SetRenderStateLighting(bool on);

// The last value passed to SetRenderStateLighting (for tests).
bool RenderStateLighting();
