// Resolving the file names that maps and X files carry. They were written on Windows: folders
// are separated by '\' and the case of a name need not match the file on disk.
#pragma once

#include <cstddef>

// Copies name into out (size bytes) with every '\' turned into '/', then, when no file
// exists under that name, looks in the same folder for an entry whose name matches the last
// component ignoring ASCII case and puts that one in its place. Returns false (out then
// holds the name with '/') when the result does not fit or nothing matches.
bool ResolveFileName(const char *name, char *out, std::size_t size);
