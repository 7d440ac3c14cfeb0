// The compressed X-file forms ("tzip", "bzip") turned back into the text or binary file they
// stand for, so that the count guard and the importer both read the same plain bytes and
// nothing trusts what the compressed stream declares before it is inflated.
//
//   16 bytes  header, "xof 0302tzip0032" (text) or "xof 0302bzip0032" (binary)
//    4 bytes  size of the whole uncompressed file, header included (not relied on)
//   then blocks to the end of the file, each
//    2 bytes  the size this block inflates to, at most 32 KB
//    2 bytes  the size of the rest of the block ("CK" and the deflate data)
//    2 bytes  "CK"
//    n bytes  a raw deflate stream (RFC 1951) whose history (32 KB) is the output before it
#pragma once

#include <vector>

// True when file holds a compressed X file.
bool XFileIsCompressed(const std::vector<unsigned char> &file);

// Replaces a compressed X file with the same file in its uncompressed form (header "txt " or
// "bin ", same version and float size); other files are left as they are. False, with file
// untouched, when a block is cut short, lacks its signature, inflates to more than it
// declares or to more than 32 KB, or its deflate data is corrupt.
bool XFileUnpack(std::vector<unsigned char> *file);
