// The editing layer's state, together: the map file's names, the map's name as undo keeps it,
// the mouse's brush and the title's way out. Each lives for the whole run; the comment says
// who sets it. Defined in the file of the module that owns it.
#pragma once

#include <string>

// The name of the map's file: what the last load or save used, which the window's title
// shows and which undoing a load brings back. FileName is a title relative to the current
// folder (the file dialogs move there), so the folder belongs to the name too.
struct MapName {
    bool HasFile;              // false until a load or save gives the map a file
    char FileName[256];        // as the global FileName
    char FullFileName[1024];   // as the global FullFileName
    std::string Folder;        // the current folder FileName is relative to
};

// file_commands.cpp: the map file's title (no folder); "vol.txt" from FileNameInit until a
// file dialog, a load or an undo sets it.
extern char FileName[256];
// file_commands.cpp: the full path the last successful file dialog returned; both dialogs
// start from it.
extern char FullFileName[1024];
// file_commands.cpp: the working folder, set once by FileNameInit; the map dialog lists it.
extern char CurrentPath[260];
// file_commands.cpp: set once before start-up when the editor chose its working folder itself
// (the per-user folder, --workdir): the "取得" box then names the folder.
extern bool NameCurrentPath;
// map_name.cpp: the map's name; set by every load and save and by undoing or redoing a load.
extern MapName CurrentMapName;
// map_edit.cpp: the brush the mouse places with, the NO and CP last applied in the map dialog
// (1 and 0 before any).
extern int BrushNO;
extern int BrushCP;
// unsaved.cpp: shows the title (UTF-8) on the window; set by the window while it exists, else
// null.
extern void (*ShowTitle)(const std::string &title);
