// The view's device and the overlay font made on it, for the window and off-screen rendering
// alike.
#pragma once

#include "platform/gl/gl_device.h"
#include "view/view_state.h"

// lpD3DDevice, lpFont, param, adapter and MakeDeviceCurrent are declared in view_state.h.
