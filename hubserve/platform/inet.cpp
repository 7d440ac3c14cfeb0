// The address helpers of platform.h, one body for POSIX and Winsock: both spell them with
// the same BSD calls, only the headers differ.
#include "platform.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>

uint16_t SockFamilyInet() {
    return AF_INET;
}
uint16_t HostToNet16(uint16_t v) {
    return htons(v);
}
uint16_t NetToHost16(uint16_t v) {
    return ntohs(v);
}
uint32_t HostToNet32(uint32_t v) {
    return htonl(v);
}
uint32_t NetToHost32(uint32_t v) {
    return ntohl(v);
}

void AddrToText(uint32_t addr_net, char out[16]) {
    in_addr a;
    a.s_addr = addr_net;
    if (!inet_ntop(AF_INET, &a, out, 16)) out[0] = 0;
}

int AddrFromText(const char *text, uint32_t *addr_net) {
    in_addr a;
    // inet_pton returns 0 for malformed text and 1 for success, hence the test against 1; on
    // failure *addr_net keeps its old value.
    if (inet_pton(AF_INET, text, &a) != 1) return -1;
    *addr_net = a.s_addr;
    return 0;
}

int HostResolve(const char *name, uint32_t *addr_net) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // Limits the answers to IPv4, which the cast to sockaddr_in below relies on.
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the same address from being listed once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return -1;
    *addr_net = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return 0;
}
