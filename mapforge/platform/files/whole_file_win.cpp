// Writing a whole file on Windows: a new file beside the old one, renamed over it once whole.
// Windows keeps a file's access rights with the folder's inheritance and has no modes to copy.
#include "platform/files/whole_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files/new_file.h"

namespace {

namespace fs = std::filesystem;

// A new file beside the target to write first. Null when none can be made there, with the
// reason's errno in *why.
std::FILE *OpenBeside(const fs::path &target, fs::path *temp, int *why) {
    static unsigned made;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        char tag[16];
        std::snprintf(tag, sizeof tag, ".%08x",
                      static_cast<unsigned>(now) ^ (++made * 2654435761u));
        std::string name = ".";
        name += target.filename().string();
        name += tag;
        name += ".saving";
        *temp = target.parent_path() / name;
        if (std::FILE *fp = CreateNewFile(temp->string().c_str())) return fp;
        *why = errno;
        if (*why != EEXIST) break;
    }
    return nullptr;
}

// Writes and closes fp; 0 when all of it was written, else the errno of the failure. A full
// disk shows only here.
int WriteAndClose(std::FILE *fp, const std::string &bytes) {
    errno = 0;
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    int err = std::ferror(fp) ? errno : 0;
    if (std::fclose(fp) != 0 && err == 0) err = errno ? errno : EIO;
    return err;
}

} // namespace

bool WriteWholeFile(const char *path, const std::string &bytes, std::string *why) {
    std::error_code ec;
    fs::path target = path;
    // A link stays a link: the file it points at is the one replaced.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path real = fs::canonical(target, ec);
        if (!ec) target = real;
    }
    const fs::file_status old = fs::status(target, ec);
    // A folder, a FIFO (whose open would wait for a reader for ever) or a device is not
    // written.
    if (fs::exists(old) && !fs::is_regular_file(old)) {
        *why = NotARegularFile;
        return false;
    }
    if (fs::exists(old)) {
        // A file the user made read-only stays unchanged, as when it was written in place.
        // Opening it to append changes nothing.
        std::FILE *fp = std::fopen(target.string().c_str(), "ab");
        if (!fp) {
            *why = ErrorReason(errno);
            return false;
        }
        std::fclose(fp);
    }
    fs::path temp;
    int err = 0;
    if (std::FILE *fp = OpenBeside(target, &temp, &err)) {
        std::string failure;
        if (const int e = WriteAndClose(fp, bytes)) failure = ErrorReason(e);
        if (failure.empty() && fs::exists(old))
            fs::permissions(temp, old.permissions(), ec); // the file keeps who may read it
        if (failure.empty()) {
            fs::rename(temp, target, ec);
            if (ec) failure = ErrorReason(ec);
        }
        if (!failure.empty()) {
            fs::remove(temp, ec);
            *why = failure;
            return false;
        }
        return true;
    }
    // A folder the user may not add files to, holding a file he may write: written in place,
    // as the only way left. Any other failure to make the new file (no such folder, a full
    // disk) would only fail again, and on a full disk after emptying the file.
    if ((err != EACCES && err != EPERM) || !fs::exists(old)) {
        *why = ErrorReason(err);
        return false;
    }
    std::FILE *fp = std::fopen(path, "wb");
    if (fp == nullptr) err = errno;
    else err = WriteAndClose(fp, bytes);
    if (err != 0) {
        *why = ErrorReason(err);
        return false;
    }
    return true;
}
