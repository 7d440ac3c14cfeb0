#include "view/snapshot.h"

#include "edit/file_commands.h"
#include "edit/map_name.h"
#include "platform/system/clock_ms.h"
#include "view/help.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QOpenGLWidget>

#include <cstdint>
#include <cstdio>
#include <string>

// How long the overlay names a picture.
constexpr std::uint32_t NoteMillis = 2000;

// The note and when it was made; kept from start-up to shutdown.
static std::string Note;
static std::uint32_t NoteTime;

void SaveViewPicture(QOpenGLWidget *view) {
    QString folder, stem;
    if (CurrentMapName.HasFile) {
        // FileName is relative to the folder the map was loaded or saved in.
        const QFileInfo map(QString::fromStdString(CurrentMapName.Folder) + QLatin1Char('/') +
                            QFile::decodeName(CurrentMapName.FileName));
        folder = map.absolutePath();
        stem = map.completeBaseName();
    } else {
        folder = QFile::decodeName(CurrentPath);
        stem = QStringLiteral("無題");
    }
    // The picture is the frame as the user sees it, drawn once more without the help.
    const bool help = HelpShown;
    HelpShown = false;
    const QImage picture = view->grabFramebuffer();
    HelpShown = help;

    QString written;
    for (int n = 1; n < 1000000 && written.isEmpty(); n++) {
        const QString path = folder + QLatin1Char('/') + stem +
                             QStringLiteral("-%1.png").arg(n, 3, 10, QLatin1Char('0'));
        QFile file(path);
        // NewOnly fails on a name that exists, so no picture is ever written over a file.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (picture.save(&file, "PNG")) {
                written = path;
            } else {
                file.close();
                file.remove();
                break;
            }
        } else if (!file.exists()) {
            break;  // not a name in use: the folder cannot be written
        }
    }
    Note = written.isEmpty() ? "PNG failed: " + folder.toStdString()
                             : "PNG saved: " + written.toStdString();
    NoteTime = timeGetTime();
}

const char *SnapshotNote() {
    if (Note.empty() || timeGetTime() - NoteTime >= NoteMillis)
        return "";
    return Note.c_str();
}
