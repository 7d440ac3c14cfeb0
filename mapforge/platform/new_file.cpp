#include "platform/new_file.h"

#include <cerrno>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

// fopen's "x" flag would do, but Windows' system C library (msvcrt.dll) does not know it.
std::FILE *CreateNewFile(const char *path) {
#ifdef _WIN32
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE *fp = _fdopen(fd, "wb");
    if (!fp) {
        const int why = errno;
        _close(fd);
        errno = why;
    }
#else
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE *fp = fdopen(fd, "wb");
    if (!fp) {
        const int why = errno;
        close(fd);
        errno = why;
    }
#endif
    return fp;
}
