/*
 * Turns keys into changes of the shared BrushNO and BrushCP and prints the same two values for the
 * overlay.
 */
#include "view/brush.h"

#include "edit/edit_state.h"
#include "platform/system/keys_state.h"

#include <cstdio>
#include <cstring>

bool BrushKey(int vk, bool repeat) {
    switch (vk) {
    case '1':
    case '2':
    case '3':
        BrushNO = vk - '0';
        return true;
    case 'P':
        // Auto-repeat would otherwise flip the mark back and forth while P is held.
        if (!repeat)
            BrushCP = BrushCP ? 0 : 1;
        return true;
    default:
        return false;
    }
}

void BrushText(char *buf, std::size_t size) {
    std::snprintf(buf, size, "brush NO:%d CP:%d", BrushNO, BrushCP);
}

void BrushOverlayAppend(char *line, std::size_t size) {
    const std::size_t used = std::strlen(line);
    // With used 10, size must be at least 13: two spaces and the terminator.
    if (used == 0 || used + 2 >= size)
        return;
    std::snprintf(line + used, size - used, "  ");
    BrushText(line + used + 2, size - used - 2);
}
