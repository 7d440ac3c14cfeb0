// The view's device and the overlay font made on it, for the window and off-screen rendering
// alike.
#pragma once

#include "platform/gl/gl_device.h"

// Alive from start-up to shutdown.
extern GLDevice *lpD3DDevice;         // the device on the view's OpenGL context
extern OverlayFont *lpFont;           // the overlay font; null skips the overlay
extern D3DPRESENT_PARAMETERS param;   // kept for resetting the device
extern int adapter;                   // always 0, the default adapter
// Makes the device's context current (set by the window or the off-screen renderer): work
// outside a frame, such as loading meshes, may find another context current.
extern void (*MakeDeviceCurrent)();
