// A file made only if no file of that name exists: never over someone else's file.
#pragma once

#include <cstdio>

// Creates path for writing in binary mode, failing when anything has that name already.
// Null on failure, with errno saying why (EEXIST when the name is taken).
std::FILE *CreateNewFile(const char *path);
