#include "view/shortcuts.h"

#include "edit/history.h"
#include "edit/map_edit.h"
#include "edit/map_load.h"
#include "edit/unsaved.h"
#include "view/help.h"
#include "view/pick.h"
#include "view/snapshot.h"

#include <QOpenGLWidget>

bool ShortcutKey(QOpenGLWidget *view, int qtKey, bool ctrl, bool shift, bool repeat) {
    if (ctrl) {
        switch (qtKey) {
        case Qt::Key_Z:
            shift ? Redo() : Undo();
            return true;
        case Qt::Key_Y:
            Redo();
            return true;
        case Qt::Key_S:
            if (!repeat)
                SaveMap(view, shift);
            return true;
        case Qt::Key_O:
            if (!repeat)
                LoadChosenMap(view);
            return true;
        default:
            return false;
        }
    }
    if (repeat)
        return qtKey == Qt::Key_Delete || qtKey == Qt::Key_F2 || qtKey == Qt::Key_F12;
    switch (qtKey) {
    case Qt::Key_Delete:
        PickUpdate();
        if (Pick.Cell)
            EditErase(Pick.Cell);
        return true;
    case Qt::Key_F2:
        HelpShown = !HelpShown;
        return true;
    case Qt::Key_F12:
        SaveViewPicture(view);
        return true;
    default:
        return false;
    }
}
