// The steps either side of the view's frames, shared by the window and off-screen rendering.
#pragma once

// Steps after the device exists: the fixed render settings, light 0, the font, Target, the
// file name and the empty lists.
void StartUpAfterDevice();
// The exit sequence after the loop: Target, the slots, the undo steps, the lists, the
// fonts, the device.
void ShutDown();
