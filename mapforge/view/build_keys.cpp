/*
 * Routes a key press to the box edits, the build plane or the camera framing, and returns whether
 * the key was taken. Ctrl without Shift selects the first switch, Ctrl with Shift is refused, and
 * keys without Ctrl reach the second switch, where Shift makes no difference.
 */
#include "view/build_keys.h"

#include "edit/box_edit.h"
#include "platform/system/keys_state.h"
#include "view/build_plane.h"
#include "view/framing.h"
#include "view/pick.h"

// The place a paste puts the clipboard's low corner: where a click would place, else the
// pointed cell itself.
static bool PastePlace(int at[3]) {
    PickUpdate();
    if (Pick.HasTarget) {
        for (int a = 0; a < 3; a++)
            at[a] = Pick.Target[a];
        return true;
    }
    if (Pick.Cell) {
        at[0] = Pick.Cell->X;
        at[1] = Pick.Cell->Y;
        at[2] = Pick.Cell->Z;
        return true;
    }
    return false;
}

static bool MoveSelection(int dx, int dy, int dz) {
    if (HasSelection) {
        const int step[3] = {dx, dy, dz};
        BoxMove(&Selection, step);
    }
    // True even without a selection, so the chord still counts as taken.
    return true;
}

bool BuildKey(int vk, bool ctrl, bool shift, bool repeat) {
    if (ctrl && !shift) {
        switch (vk) {
        case 'C':
            if (!repeat && HasSelection)
                BoxCopy(Selection);
            return true;
        case 'X':
            if (!repeat && HasSelection)
                BoxCut(Selection);
            return true;
        case 'V': {
            int at[3];
            // Tested left to right: a held key or an empty clipboard skips the pick, and at is
            // read only once PastePlace has filled it.
            if (!repeat && !Clipboard.empty() && PastePlace(at))
                BoxPaste(at);
            return true;
        }
        case VK_LEFT: return MoveSelection(-1, 0, 0);
        case VK_RIGHT: return MoveSelection(1, 0, 0);
        case VK_UP: return MoveSelection(0, 0, 1);
        case VK_DOWN: return MoveSelection(0, 0, -1);
        case VK_PRIOR: return MoveSelection(0, 1, 0);
        case VK_NEXT: return MoveSelection(0, -1, 0);
        default:
            return false;
        }
    }
    if (ctrl)
        return false;
    switch (vk) {
    case VK_PRIOR:
        PlaneRaise(1);
        // DrawBuildPlane compares Pick.Target[1] with PlaneLayer; a target from before the move
        // would no longer match, and the grid would centre on the camera.
        PickUpdate();
        return true;
    case VK_NEXT:
        PlaneRaise(-1);
        PickUpdate();
        return true;
    case VK_HOME:
        if (!repeat)
            FrameWholeMap();
        return true;
    case 'F':
        if (!repeat)
            FramePointedCell();
        return true;
    case VK_DELETE:
        // Without a selection the key is left to the caller.
        if (!HasSelection)
            return false;
        if (!repeat)
            BoxErase(Selection);
        return true;
    default:
        return false;
    }
}
