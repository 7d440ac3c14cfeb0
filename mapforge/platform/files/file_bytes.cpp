/*
 * Reads a regular file into one buffer sized by fstat on the open handle, so the size is that of
 * the very file being read.
 */
#include "platform/files/file_bytes.h"

#include <sys/stat.h>

#include <cstdio>

bool ReadFileBytes(const char *path, std::vector<unsigned char> *bytes) {
    bytes->clear();
    std::FILE *fp = std::fopen(path, "rb");
    if (!fp) return false;
    struct stat st;
    bool ok = fstat(fileno(fp), &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
    if (ok) {
        // One byte more than the size, to see that the file ends where it says.
        const std::size_t want = static_cast<std::size_t>(st.st_size) + 1;
        bytes->resize(want);
        std::size_t got = 0;
        while (got < want) {
            const std::size_t n = std::fread(bytes->data() + got, 1, want - got, fp);
            if (n == 0) break;
            got += n;
        }
        // A 10-byte file asks for 11 and must give exactly 10: 11 means more than its size said, 9
        // that it ended early.
        ok = !std::ferror(fp) && got + 1 == want;
        bytes->resize(got);
    }
    std::fclose(fp);
    if (!ok) bytes->clear();
    return ok;
}
