// Encoding conversion through the C library's iconv, error messages, and the process's end.
#include <ctype.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include "platform.h"

int TextConvert(const char *from, const char *to, const char *in, int len, char *out, int cap) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    char *src = const_cast<char *>(in);
    size_t src_left = len;
    char *dst = out;
    size_t dst_left = cap;
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return -1;
    return static_cast<int>(cap - dst_left);
}

void ErrorText(int err, char *out, int cap) {
    if (cap <= 0) return;
    if (err == FILE_NOT_REGULAR) {
        std::snprintf(out, cap, "not a regular file");
        return;
    }
    char buf[256];
    // The GNU strerror_r: it may return a static text instead of filling buf.
    const char *text = strerror_r(err, buf, sizeof buf);
    std::snprintf(out, cap, "%s", text);
    // "Address already in use" reads as a reason after a colon: "address already in use".
    if (isupper(static_cast<unsigned char>(out[0])) && !isupper(static_cast<unsigned char>(out[1])))
        out[0] = static_cast<char>(tolower(static_cast<unsigned char>(out[0])));
}

void ProcessExit(int status) {
    // Other threads may still be running (the relay client's receive loop never ends), so no
    // static destructors: give the terminal back, flush, and go.
    // Only the output streams: another thread may hold stdin's lock inside a read.
    ConsoleClose();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}
