// Encoding conversion on Win32 (through UTF-16 with the system's code page tables) and the
// system's error messages.
#include "platform.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

static UINT CodePage(const char *name) {
    if (std::strcmp(name, "UTF-8") == 0) return CP_UTF8;
    if (std::strcmp(name, "CP932") == 0) return 932;
    return 0;
}

int TextConvert(const char *from, const char *to, const char *in, int len, char *out, int cap) {
    UINT src = CodePage(from);
    UINT dst = CodePage(to);
    if (!src || !dst || len < 0 || cap < 0) return -1;
    if (len == 0) return 0;
    int wide_len = MultiByteToWideChar(src, MB_ERR_INVALID_CHARS, in, len, nullptr, 0);
    if (wide_len <= 0) return -1;
    wchar_t *wide = new wchar_t[wide_len];
    MultiByteToWideChar(src, MB_ERR_INVALID_CHARS, in, len, wide, wide_len);
    // A character the target lacks must fail the conversion, not turn into '?' silently.
    BOOL lossy = FALSE;
    int n = dst == CP_UTF8 ? WideCharToMultiByte(dst, WC_ERR_INVALID_CHARS, wide, wide_len, nullptr,
                                                 0, nullptr, nullptr)
                           : WideCharToMultiByte(dst, WC_NO_BEST_FIT_CHARS, wide, wide_len, nullptr,
                                                 0, nullptr, &lossy);
    int r = -1;
    if (n > 0 && n <= cap && !lossy) {
        r = dst == CP_UTF8 ? WideCharToMultiByte(dst, WC_ERR_INVALID_CHARS, wide, wide_len, out,
                                                 cap, nullptr, nullptr)
                           : WideCharToMultiByte(dst, WC_NO_BEST_FIT_CHARS, wide, wide_len, out,
                                                 cap, nullptr, nullptr);
        if (r <= 0) r = -1;
    }
    delete[] wide;
    return r;
}

static const char *KnownError(int err) {
    switch (err) {
    case 10013:
        return "permission denied"; // WSAEACCES
    case 10048:
        return "address already in use"; // WSAEADDRINUSE
    case 10049:
        return "cannot assign requested address"; // WSAEADDRNOTAVAIL
    case 10050:
        return "network is down"; // WSAENETDOWN
    case 10051:
        return "network is unreachable"; // WSAENETUNREACH
    case 10054:
        return "connection reset by peer"; // WSAECONNRESET
    case 10060:
        return "connection timed out"; // WSAETIMEDOUT
    case 10061:
        return "connection refused"; // WSAECONNREFUSED
    case 10065:
        return "no route to host"; // WSAEHOSTUNREACH
    default:
        return nullptr;
    }
}

void ErrorText(int err, char *out, int cap) {
    if (cap <= 0) return;
    if (err == FILE_NOT_REGULAR) {
        std::snprintf(out, cap, "not a regular file");
        return;
    }
    // Winsock's numbers and the system's share one message table. In the user's language, so
    // through UTF-16 into the UTF-8 the console is switched to.
    wchar_t wide[512];
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(err), 0, wide, sizeof wide / sizeof wide[0], nullptr);
    // The message ends in a full stop and a line end, which a reason after a colon has not.
    while (n > 0 && (wide[n - 1] == L'\r' || wide[n - 1] == L'\n' || wide[n - 1] == L' ' ||
                     wide[n - 1] == L'.'))
        n--;
    int len = n > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), out, cap - 1,
                                          nullptr, nullptr)
                    : 0;
    if (len <= 0) {
        // A system without the message table (Wine has none for Winsock's numbers): the words
        // for the errors a user meets here, rather than a bare number.
        const char *known = KnownError(err);
        if (known)
            std::snprintf(out, cap, "%s", known);
        else
            std::snprintf(out, cap, "error %d", err);
        return;
    }
    out[len] = 0;
    // "Access is denied" reads as a reason after a colon: "access is denied".
    if (out[0] >= 'A' && out[0] <= 'Z' && !(out[1] >= 'A' && out[1] <= 'Z'))
        out[0] = static_cast<char>(out[0] - 'A' + 'a');
}
