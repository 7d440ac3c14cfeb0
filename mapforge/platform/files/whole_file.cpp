#include "platform/files/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

const char NotARegularFile[] = "not a regular file";

std::string ErrorReason(const std::error_code &ec) {
    std::string text = ec.message();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string ErrorReason(int err) {
    return err ? ErrorReason(std::error_code(err, std::generic_category())) : "write error";
}

bool ReadWholeFile(const char *path, std::string *bytes, std::string *why) {
    // Binary: the file is 8-bit bytes, and Windows' text mode would end a read at a 0x1A byte.
    std::FILE *fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        *why = ErrorReason(errno);
        return false;
    }
    bytes->clear();
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        bytes->append(buf, n);
    std::fclose(fp);
    return true;
}
