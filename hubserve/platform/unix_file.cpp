// Appending to a file without ever blocking, each text whole or not at all: the event log.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform.h"

int FileAppend(const char *path, const void *data, int len) {
    // Looked at before the open: opening a FIFO for writing waits for a reader, and with
    // O_NONBLOCK fails with a misleading "no such device or address".
    struct stat st;
    if (stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // The null device takes everything at once and keeps nothing: `--log /dev/null` asks
        // for no log, and is granted without a warning.
        struct stat null_dev;
        if (S_ISCHR(st.st_mode) && stat("/dev/null", &null_dev) == 0 && S_ISCHR(null_dev.st_mode) &&
            st.st_rdev == null_dev.st_rdev)
            return 0;
        if (!S_ISREG(st.st_mode)) return FILE_NOT_REGULAR;
    }
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    // Swapped for something else since the look: still nothing but a plain file is written.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return FILE_NOT_REGULAR;
    }
    const char *p = static_cast<const char *>(data);
    int err = 0;
    int written = 0;
    while (written < len) {
        ssize_t n = write(fd, p + written, len - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        written += static_cast<int>(n);
    }
    if (err != 0 && written > 0) {
        // Part of the text went in before the disk filled (or a size limit came): take it out
        // again, so the file never holds a torn line for the next one to be glued to. Only when
        // the file still ends where this write left it: another writer's text stays.
        off_t end = lseek(fd, 0, SEEK_CUR);
        struct stat now;
        if (end >= written && fstat(fd, &now) == 0 && now.st_size == end)
            (void)!ftruncate(fd, end - written);
    }
    close(fd);
    return err;
}

int FileReplace(const char *path, const void *data, int len) {
    char fresh[4096];
    if (std::snprintf(fresh, sizeof fresh, "%s.new", path) >= static_cast<int>(sizeof fresh))
        return ENAMETOOLONG;
    int fd = open(fresh, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    const char *p = static_cast<const char *>(data);
    int err = 0;
    for (int done = 0; done < len;) {
        ssize_t n = write(fd, p + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<int>(n);
    }
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && rename(fresh, path) != 0) err = errno;
    if (err != 0) unlink(fresh);
    return err;
}
