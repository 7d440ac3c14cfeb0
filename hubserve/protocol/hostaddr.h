#pragma once

#include <cstdint>

// The first IPv4 address of this machine's host name, network order; 255.255.255.255 when
// the name cannot be read or resolved (no socket can be bound to that).
uint32_t GetLocalAddr();
