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

// Puts into out (size bytes) the file the name stands for: the name as written (SlashedName),
// then, for a code page 932 name, its UTF-8 form, then an entry of the same folder whose name
// matches the last component ignoring ASCII case (both read as UTF-8, or as code page 932
// when they are not UTF-8). Returns false (out then holds the name with '/') when the result
// does not fit or nothing matches.
bool ResolveFileName(const char *name, char *out, std::size_t size);
