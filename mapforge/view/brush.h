// The brush from the keyboard, and its words in the overlay. The brush itself (BrushNO,
// BrushCP) is the editing layer's (edit/edit_state.h); the map dialog's Apply and the palette
// set it too.
#pragma once

#include <cstddef>

// Keys 1, 2 and 3 make the brush place that slot's object; P turns the check-point mark on
// or off (C, the first choice for it, is the camera's step to the right). vk is a virtual-key
// code. True when the key was one of them; a held key acts once.
bool BrushKey(int vk, bool repeat);
// "brush NO:n CP:m", the dialog's names for what a click places.
void BrushText(char *buf, std::size_t size);
// After the pointed cell's words (the overlay's third line, which is empty while the pointer
// is off the view and stays so): the brush's, two spaces apart.
void BrushOverlayAppend(char *line, std::size_t size);
