// Between platform.h's SockAddr and the system's sockaddr_in, for the socket files only
// (after their system headers). The two have one layout, asserted here once.
#pragma once

#include <cstring>

#include "platform.h"

static_assert(sizeof(SockAddr) == sizeof(sockaddr_in), "SockAddr must overlay sockaddr_in");

inline sockaddr_in ToSys(const SockAddr *a) {
    sockaddr_in s;
    std::memcpy(&s, a, sizeof s);
    return s;
}

inline void FromSys(const sockaddr_in &s, SockAddr *a) {
    std::memcpy(a, &s, sizeof *a);
}
