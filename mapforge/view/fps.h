// The frame-rate count and the two-line overlay.
#pragma once

#include "platform/math/d3dx_math.h"

#include <cstddef>
#include <cstdint>

// Kept for the whole run; the first frame closes a counting window at once.
extern int FPS;                  // frames counted in the current window
extern int SaveFPS;              // frames of the last completed window: the number shown
extern std::uint32_t SaveTime;   // when the current window began (timeGetTime)

// The overlay's text: "FPS = %d\nx:%d y:%d z:%d", the camera's cell coordinates truncated
// toward zero. With a width of 0, or a quotient beyond the integer range, the coordinate
// shows as 0 or the nearest integer limit.
void FormatFPSText(char *buf, std::size_t size, int fps, const D3DXVECTOR3 *CameraPos, int linew);

// Draws the overlay for this camera position, then counts the frame. While the pointer is
// over the view a third line names the cell under it, and a fresh F12 picture a line more.
void GetFPS(const D3DXVECTOR3 *CameraPos);
