// The view's keys for building and for the camera's framing:
//   PageUp / PageDown       the build plane one layer up / down
//   Home                    frames the whole map          F  frames the pointed cell
//   Ctrl+C / Ctrl+X         copies / cuts the selection   Ctrl+V  pastes at the pointed place
//   Delete                  with a selection, erases it (else the pointed cell, shortcuts.h)
//   Ctrl+arrow keys         move the selection's cells one cell along x (Left, Right) or z
//                           (Down, Up); Ctrl+PageUp / Ctrl+PageDown along y
#pragma once

// vk is a virtual-key code. True when the key was one of these; it is then done.
bool BuildKey(int vk, bool ctrl, bool shift, bool repeat);
