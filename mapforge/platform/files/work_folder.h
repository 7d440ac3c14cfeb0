// The folder the editor works in: meshes are read from data/xfile/ there, usoda.x and the
// map files relative to it. A terminal start in a map folder works there; a start from a
// desktop menu (home or root folder, no data/xfile/) works in a folder of the user's own
// that the editor makes on first use with a copy of the installed samples.
#pragma once

#include <string>

struct WorkFolderChoice {
    bool Ok;            // false: the folder could not be entered (Error says why)
    bool Chosen;        // the editor moved to a folder the user did not start it in
    std::string Error;
};

// Enters workdir when it is given (--workdir); otherwise stays in the current folder unless
// it is of no use as a map folder (no data/xfile/, and the home folder, the root or
// unreadable), in which case it enters UserWorkFolder(), made from samples when missing. When
// that folder cannot be made (no samples, no room) the editor stays where it was and says so
// on standard error.
WorkFolderChoice EnterWorkFolder(const char *workdir, const std::string &samples);

// $XDG_DATA_HOME/mapforge, or ~/.local/share/mapforge when XDG_DATA_HOME is unset or relative.
std::string UserWorkFolder();

// The installed sample folder (meshes and map), found from the executable's folder so that
// an unpacked package works wherever it is.
std::string SampleFolder(const std::string &exe_dir);
