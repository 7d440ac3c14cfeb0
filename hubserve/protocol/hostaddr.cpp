/*
 * Chains two platform lookups, name then address; either one failing yields 0xFFFFFFFF.
 */
#include "hostaddr.h"

#include "platform.h"

uint32_t GetLocalAddr() {
    char name[255];
    uint32_t addr;
    if (HostNameGet(name, sizeof name) != 0) return 0xFFFFFFFFu;
    if (HostResolve(name, &addr) != 0) return 0xFFFFFFFFu;
    return addr;
}
