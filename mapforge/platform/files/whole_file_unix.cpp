// Writing a whole file on POSIX systems. The new bytes go to a new file beside the old one,
// which takes the old one's place by a rename once it is whole, so that a write that fails
// half way leaves the old file. Everything about the new file is set on its descriptor, never
// by its name: in a folder others may write, a name can be swapped for a link between two
// calls. Where the rename cannot keep what the old file had (its owner and group, its other
// links) or the folder refuses it, the file is written in place, but only once the new bytes
// are sure to fit.
#include "platform/files/whole_file.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed from the name to the file, as the kernel allows (SYMLOOP_MAX on Linux).
constexpr int MaxLinks = 40;
// A name's longest component on the file systems the editor meets.
constexpr std::size_t NameMax = 255;
// A new file left by a save that was killed is this old before the next save of the same
// file removes it; a younger one may belong to a save under way in another editor.
constexpr std::time_t StaleSeconds = 60;

std::string FolderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file the name stands for, links followed: a link stays a link, and a link that points
// at nothing yet names the file the write makes. False, with errno, for a loop of links.
bool FollowLinks(std::string path, std::string *target) {
    for (int hop = 0; hop <= MaxLinks; hop++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = path;
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) return false;
        buf[n] = '\0';
        path = buf[0] == '/' ? std::string(buf) : FolderOf(path) + "/" + buf;
    }
    errno = ELOOP;
    return false;
}

// Writes all of bytes at offset; 0, or the errno of the failure (EIO for a write that takes
// nothing).
int WriteAll(int fd, const char *bytes, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return 0;
}

// The new file's name: ".NAME.XXXXXXXX.saving", NAME cut so that the whole fits wherever the
// file's own name does.
std::string TempPrefix(const std::string &base) {
    constexpr std::size_t Added = 1 + 9 + 7; // ".", ".XXXXXXXX", ".saving"
    const std::size_t keep = base.size() + Added > NameMax ? NameMax - Added : base.size();
    return "." + base.substr(0, keep) + ".";
}

bool IsOwnTemp(const std::string &entry, const std::string &prefix) {
    constexpr char Suffix[] = ".saving";
    const std::size_t suffix = sizeof Suffix - 1;
    if (entry.size() != prefix.size() + 8 + suffix || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix, suffix, Suffix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + 8; i++)
        if (!std::isxdigit(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

// New files that earlier saves of this file left behind when they were killed.
void RemoveStaleTemps(const std::string &folder, const std::string &prefix) {
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent *e = readdir(dir)) {
        if (!IsOwnTemp(e->d_name, prefix)) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= StaleSeconds)
            unlink(path.c_str());
    }
    closedir(dir);
}

// A new file beside the target, readable by its owner alone until its mode is set. -1 when
// none can be made, with errno.
int OpenBeside(const std::string &folder, const std::string &prefix, std::string *temp) {
    static unsigned made;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08x",
                      static_cast<unsigned>(std::time(nullptr)) ^ (++made * 2654435761u) ^
                          static_cast<unsigned>(getpid()));
        *temp = folder + "/" + prefix + tag + ".saving";
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The mode a file made by open() with 0666 gets here.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Over the old file's own blocks, never shorter than the old file before the new bytes are
// all there: the part beyond the old end is written first, and if the disk cannot take it the
// file is cut back to what it was.
int WriteInPlace(const std::string &target, const std::string &bytes) {
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        return err;
    }
    const std::size_t old = static_cast<std::size_t>(st.st_size);
    int err = 0;
    if (bytes.size() > old) {
        err = WriteAll(fd, bytes.data() + old, bytes.size() - old, static_cast<off_t>(old));
        if (err != 0) {
            if (ftruncate(fd, st.st_size) != 0) {
                // The old bytes are all still there; only the tail added could not be cut.
            }
            close(fd);
            return err;
        }
    }
    err = WriteAll(fd, bytes.data(), bytes.size() < old ? bytes.size() : old, 0);
    if (err == 0 && bytes.size() < old && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    return err;
}

} // namespace

bool WriteWholeFile(const char *path, const std::string &bytes, std::string *why) {
    std::string target;
    if (!FollowLinks(path, &target)) {
        *why = ErrorReason(errno);
        return false;
    }
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    // A folder, a FIFO (whose open would wait for a reader for ever) or a device is not
    // written.
    if (exists && !S_ISREG(old.st_mode)) {
        *why = NotARegularFile;
        return false;
    }
    // A file the user may not write stays unchanged, as when it was written in place.
    if (exists && access(target.c_str(), W_OK) != 0) {
        *why = ErrorReason(errno);
        return false;
    }
    auto in_place = [&] {
        const int err = WriteInPlace(target, bytes);
        if (err != 0) *why = ErrorReason(err);
        return err == 0;
    };
    // A file with other names: a new file renamed over this one would leave them the old map.
    if (exists && old.st_nlink > 1) return in_place();

    const std::string folder = FolderOf(target), prefix = TempPrefix(BaseOf(target));
    RemoveStaleTemps(folder, prefix);
    std::string temp;
    const int fd = OpenBeside(folder, prefix, &temp);
    if (fd < 0) {
        // A folder the user may not add files to, holding a file he may write: in place, as
        // the only way left. Any other failure (no such folder, a full disk) would fail again.
        const int err = errno;
        if (exists && (err == EACCES || err == EPERM)) return in_place();
        *why = ErrorReason(err);
        return false;
    }
    int err = WriteAll(fd, bytes.data(), bytes.size(), 0);
    // The old file's owner, group and mode, or what a file made here gets.
    bool keeps = true;
    if (err == 0 && exists &&
        (old.st_uid != geteuid() || old.st_gid != getegid()) &&
        fchown(fd, old.st_uid, old.st_gid) != 0)
        keeps = false;
    if (err == 0 && keeps && fchmod(fd, exists ? old.st_mode & 07777 : NewFileMode()) != 0)
        err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && keeps && rename(temp.c_str(), target.c_str()) == 0) return true;
    const int rename_err = errno;
    unlink(temp.c_str());
    if (err != 0) {
        *why = ErrorReason(err);
        return false;
    }
    // Owned by someone else (the user could not give the new file its owner), or a sticky
    // folder that lets the user write the file but not replace it: in place.
    if (!keeps || rename_err == EPERM || rename_err == EACCES) return in_place();
    *why = ErrorReason(rename_err);
    return false;
}
