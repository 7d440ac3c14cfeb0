/*
 * Offers a key press to the build keys, the Ctrl combinations, the brush keys and the plain keys
 * in that order, stopping at the first that takes it. True means the key is used up, even if a
 * repeat did nothing.
 */
#include "view/shortcuts.h"

#include "edit/history.h"
#include "edit/map_edit.h"
#include "edit/map_load.h"
#include "edit/new_map.h"
#include "edit/unsaved.h"
#include "view/brush.h"
#include "view/build_keys.h"
#include "view/help.h"
#include "view/palette.h"
#include "view/pick.h"
#include "platform/system/keys_state.h"
#include "view/snapshot.h"

bool ShortcutKey(HWND view, int vk, bool ctrl, bool shift, bool repeat) {
    if (BuildKey(vk, ctrl, shift, repeat))
        return true;
    if (ctrl) {
        switch (vk) {
        case 'Z':
            shift ? Redo() : Undo();
            return true;
        case 'Y':
            Redo();
            return true;
        case 'S':
            if (!repeat)
                SaveMap(view, shift);
            return true;
        case 'O':
            if (!repeat)
                LoadChosenMap(view);
            return true;
        case 'N':
            if (!repeat)
                NewMapChosen(view);
            return true;
        default:
            return false;
        }
    }
    // Not reached with Ctrl held, as each case above returns.
    if (BrushKey(vk, repeat))
        return true;
    // Repeats of these keys are taken without acting, so holding F2 does not flicker the help. A
    // key added to the switch below belongs here too.
    if (repeat)
        return vk == VK_DELETE || vk == VK_F2 || vk == VK_F3 || vk == VK_F12;
    switch (vk) {
    case VK_DELETE:
        PickUpdate();
        if (Pick.Cell)
            EditErase(Pick.Cell);
        return true;
    case VK_F2:
        HelpShown = !HelpShown;
        return true;
    case VK_F3:
        if (PaletteToggle)
            PaletteToggle();
        return true;
    case VK_F12:
        SaveViewPicture(view);
        return true;
    default:
        return false;
    }
}
