/*
 * Storage for the view's shared device state, zero or null until set.
 */
#include "view/device.h"

GLDevice *lpD3DDevice;
OverlayFont *lpFont;
D3DPRESENT_PARAMETERS param;
int adapter;
void (*MakeDeviceCurrent)();
