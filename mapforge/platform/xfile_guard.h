// A cheap look at an X file before the importer sees it. The importer believes the element
// counts a file declares and allocates for them up front, so a corrupt or hostile count of a
// few billion makes it allocate and zero-fill tens of gigabytes: the editor would stall for
// minutes or be killed. Every element of a well-formed file takes at least one byte of the
// file, so no count (nor any other integer in it: indices stay below the vertex count) can
// exceed the file's size; a file that declares more cannot be read anyway.
#pragma once

#include <cstddef>

// False when the text or binary X file in data declares a count larger than the file, or
// (binary) a list that runs past its end. Compressed files, whose counts lie inside the
// compressed stream, and anything that is not an X file pass unchecked.
bool XFileCountsFit(const unsigned char *data, std::size_t size);
