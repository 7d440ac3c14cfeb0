// Reading a whole file named by its bytes (names from Windows-made data need not be UTF-8).
#pragma once

#include <vector>

// The regular file's contents, at most as many bytes as its size says: a file that reads
// more (a kernel file that never ends) or fails part-way (an I/O error) gives false.
bool ReadFileBytes(const char *path, std::vector<unsigned char> *bytes);
