// The OpenGL contexts the device needs, asked of Qt before there is any.
#pragma once

// Makes Qt's default surface format OpenGL 2.1 compatibility with a 16-bit depth buffer.
// Call before the QApplication is made.
void UseViewSurfaceFormat();
