#include "platform/files/new_file.h"

#include <cerrno>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// Each system lacks one of the flags: Windows has no close-on-exec, POSIX no binary mode.
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

// fopen's "x" flag would do, but Windows' system C library (msvcrt.dll) does not know it.
std::FILE *CreateNewFile(const char *path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE *fp = fdopen(fd, "wb");
    if (!fp) {
        const int why = errno;
        close(fd);
        errno = why;
    }
    return fp;
}
