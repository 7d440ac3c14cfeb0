// Reading a chat connection in the tests: what came within a limit, and whether the server
// closed it.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>

#include "server_process.h"

// Reads fd until `want` bytes came, the server closed it (*closed), or limit_ms (scaled
// already) passed.
inline std::string ReadChat(int fd, size_t want, int limit_ms, bool *closed = nullptr) {
    std::string got;
    if (closed) *closed = false;
    for (long long end = NowMs() + limit_ms; got.size() < want;) {
        long long left = end - NowMs();
        if (left <= 0) break;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buf[8192];
        ssize_t n = recv(fd, buf, std::min(sizeof buf, want - got.size()), 0);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}
