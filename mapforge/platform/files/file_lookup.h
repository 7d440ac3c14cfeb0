// Resolving the file names that maps and X files carry. They were written on Windows: folders
// are separated by '\', the case of a name need not match the file on disk, and a Japanese
// Windows writes names in code page 932 bytes, which may reach this machine either as those
// bytes or converted to UTF-8.
#pragma once

#include <cstddef>
#include <string>

// The name with its folder separators as '/'. In a code page 932 name (one that is not
// UTF-8) a '\' byte that is the second byte of a double-byte character stays as it is.
std::string SlashedName(const std::string &name);

// Whether the name, taken relative to some folder, stays inside it: it is not absolute ('/',
// '\' or a drive letter first) and no ".." climbs above where it started.
bool NameStaysInside(const std::string &name);

// The folder that relative names are looked up in: the editor's work folder, set once at
// start-up. The map file is opened relative to the current folder, which the open dialog moves
// to the map's folder, but the meshes and textures a map names belong to the work folder
// wherever the map lies. Empty (the default): the current folder.
void SetLookupFolder(const std::string &folder);
const std::string &GetLookupFolder();

// Puts into out (size bytes) the file the name stands for: the name as written (SlashedName),
// then, for a code page 932 name, its UTF-8 form, then an entry of the same folder whose name
// matches the last component ignoring ASCII case (both read as UTF-8, or as code page 932
// when they are not UTF-8). Returns false (out then holds the name with '/') when the result
// does not fit or nothing matches. A relative name is taken in the lookup folder.
bool ResolveFileName(const char *name, char *out, std::size_t size);
