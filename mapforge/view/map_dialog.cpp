#include "view/map_dialog.h"

// The dialog itself is not built yet: F1 opens nothing for now.
void OpenMapDialog(HWND) {}
