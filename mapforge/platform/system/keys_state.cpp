#include "platform/system/keys_state.h"

// Key table: one flag per virtual-key code, kept for the whole run.
static bool KeyDown[256];

short GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255)
        return 0;
    return KeyDown[vk] ? static_cast<short>(0x8000) : 0;
}

void SetKeyState(int vk, bool down) {
    if (vk >= 0 && vk <= 255)
        KeyDown[vk] = down;
}

void ClearKeyStates() {
    for (bool &k : KeyDown)
        k = false;
}
