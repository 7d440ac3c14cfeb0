// The plain files of a folder by the bytes of their names. Qt's own listing leaves out names
// that are not valid UTF-8, such as the code page 932 names of maps made on a Japanese
// Windows; this one keeps them.
#pragma once

#include <string>
#include <vector>

// The names of the regular files (symbolic links followed) in the folder, hidden ones
// included, in no particular order; empty when the folder cannot be read.
std::vector<std::string> PlainFilesOf(const std::string &folder);
