// The map file as the user meets it: its name, the open and save dialogs, and loading and
// saving with their boxes. The format is the map model's (map/map_format.h), the writing of a
// whole file the file layer's (platform/files/whole_file.h); these only show the boxes and
// call them.
#pragma once

#include "platform/dialogs/dialogs.h"

// The map file's title (name without folder): "vol.txt" until a file dialog succeeds.
extern char FileName[256];
// The full path the last successful file dialog returned; both dialogs start from it.
extern char FullFileName[1024];
// The working directory at start-up; the map dialog lists it.
extern char CurrentPath[260];
// Set before start-up when the editor chose its working folder itself (the per-user folder,
// --workdir): the "取得" box then names the folder, which the user did not pick by cd.
extern bool NameCurrentPath;

void FileNameInit();
// Both return true when the user chose a file; on cancel they show their error box and
// return false, leaving FileName and FullFileName as they were.
bool GetFileName(HWND owner);
bool SaveFileName(HWND owner);
// False, after its box, when the file could not be written whole.
bool DataSave();
// Shows the names it reads decoded for the eye (UTF-8, or code page 932 when they are not
// UTF-8); the lists get the bytes as the file holds them.
void DataLoad();
// False when FileName names something that is there but is no regular file (a folder, a
// device such as /dev/zero, a FIFO): reading it could block or never end. DataLoad refuses
// it with its read-failure box; the map load asks first, so that the map in memory stays.
bool MapFileReadable();
