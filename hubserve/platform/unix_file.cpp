// Appending to a file without ever blocking: the event log.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

int FileAppend(const char* path, const void* data, int len) {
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
  const char* p = static_cast<const char*>(data);
  int err = 0;
  while (len > 0) {
    ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    p += n;
    len -= static_cast<int>(n);
  }
  close(fd);
  return err;
}
