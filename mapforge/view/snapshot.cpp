#include "view/snapshot.h"

#include "edit/file_commands.h"
#include "edit/map_name.h"
#include "platform/files/name_text.h"
#include "platform/files/new_file.h"
#include "platform/image/image_codec.h"
#include "platform/system/clock_ms.h"
#include "view/surfaces.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// How long the overlay names a picture.
constexpr std::uint32_t NoteMillis = 2000;

// The note and when it was made; kept from start-up to shutdown.
static std::string Note;
static std::uint32_t NoteTime;

bool PictureFrame;

// The stem of a map's file name, as bytes: the name without its last extension.
static std::string Stem(const std::string &name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void SaveViewPicture(HWND window) {
    // Bytes throughout: a map or folder named in code page 932 is no UTF-8, and a round trip
    // through UTF-16 would turn its characters into U+FFFD.
    std::string folder, stem;
    if (CurrentMapName.HasFile) {
        // FileName is relative to the folder the map was loaded or saved in.
        std::string name = CurrentMapName.FileName;
        const std::size_t slash = name.rfind('/');
        folder = CurrentMapName.Folder;
        if (slash != std::string::npos) {
            folder += "/" + name.substr(0, slash);
            name = name.substr(slash + 1);
        }
        stem = Stem(name);
    } else {
        folder = CurrentPath;
        stem = "無題";
    }
    // The picture holds the map as --render draws it for this camera, with the overlay's two
    // lines: the frame is drawn once more without the pointer's outline, its line, the notes
    // and the help.
    RgbaImage picture;
    bool alpha = false;
    PictureFrame = true;
    const bool grabbed = GrabViewPicture(window, &picture, &alpha);
    PictureFrame = false;
    std::vector<unsigned char> png;
    const bool encoded = grabbed && EncodePng(picture, alpha, &png);

    std::string written;
    for (int n = 1; encoded && n < 1000000 && written.empty(); n++) {
        char number[16];
        std::snprintf(number, sizeof number, "-%03d.png", n);
        const std::string path = folder + "/" + stem + number;
        // A new file only: no picture is ever written over a file.
        std::FILE *fp = CreateNewFile(path.c_str());
        if (!fp) {
            if (errno == EEXIST)
                continue;
            break;  // not a name in use: the folder cannot be written
        }
        const bool whole =
            std::fwrite(png.data(), 1, png.size(), fp) == png.size();
        if (std::fclose(fp) == 0 && whole) {
            written = path;
        } else {
            std::remove(path.c_str());
            break;
        }
    }
    Note = written.empty() ? "PNG failed: " + NameToUtf8(folder)
                           : "PNG saved: " + NameToUtf8(written);
    NoteTime = timeGetTime();
}

const char *SnapshotNote() {
    if (Note.empty() || timeGetTime() - NoteTime >= NoteMillis)
        return "";
    return Note.c_str();
}
