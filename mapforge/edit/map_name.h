// The name of the map's file: what the last load or save used, which the window's title
// shows and which undoing a load brings back. FileName is a title relative to the current
// folder (the file dialogs move there), so the folder belongs to the name too.
#pragma once

#include <string>

struct MapName {
    bool HasFile;              // false until a load or save gives the map a file
    char FileName[256];        // as the global FileName
    char FullFileName[1024];   // as the global FullFileName
    std::string Folder;        // the current folder FileName is relative to
};

// The map's name; from start-up to shutdown.
extern MapName CurrentMapName;

// At start-up, before any load: no file; FileName (the default "vol.txt") in the current
// folder.
void MapNameReset();
// After a load or save: FileName, FullFileName and the current folder are the map's name now.
void MapNameFromFile();
// Makes name the map's name again: the globals and the current folder follow (undo and redo
// of a load).
void MapNameRestore(const MapName &name);
// The file's name without its folder, or "無題" (untitled) while the map has no file.
std::string MapNameShown();
