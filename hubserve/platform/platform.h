// The server's platform layer: every system service that hubserve's own code needs, behind
// one header. unix_*.cpp implement it on POSIX, win_*.cpp on Winsock and Win32; the build
// compiles one set. Nothing outside platform/ includes a system header, so this file is also
// the complete list of what a port has to provide.
#pragma once

#include <cstdint>

// --- records the platform defines (their wire/file layout is asserted in server/packet.h) ---

// The Win32 date-and-time record (SYSTEMTIME's layout): eight unsigned 16-bit fields. Named
// apart from <windows.h>'s SYSTEMTIME so the Win32 files can include both.
struct SysTime {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// An IPv4 socket address in the classic 16-byte layout; port and address in network order.
struct SockAddr {
    uint16_t sin_family; // AF_INET of the platform (SockFamilyInet())
    uint16_t sin_port;   // network order
    uint32_t sin_addr;   // network order
    uint8_t sin_zero[8]; // always zero
};

// --- start-up (WSAStartup/WSACleanup on Win32; nothing to do on POSIX) ---
int NetStartup(); // 0 on success
void NetCleanup();

// --- addresses ---
uint16_t SockFamilyInet();
uint16_t HostToNet16(uint16_t v);
uint16_t NetToHost16(uint16_t v);
uint32_t HostToNet32(uint32_t v);
uint32_t NetToHost32(uint32_t v);
// Dotted-decimal text of an address in network order (like inet_ntoa, but into the caller's
// buffer, so two threads can format at once).
void AddrToText(uint32_t addr_net, char out[16]);
// Parses dotted decimal; returns 0 and sets *addr_net, or -1.
int AddrFromText(const char *text, uint32_t *addr_net);
// The machine's host name into buf (NUL-terminated); 0 on success.
int HostNameGet(char *buf, int len);
// First IPv4 address that the name resolves to, network order; 0 on success.
int HostResolve(const char *name, uint32_t *addr_net);

// The broadcast address of the network interface whose network holds addr_net (for the
// loopback interface, which has none of its own, the top of its network: 127.255.255.255);
// 0 on success, -1 when no such interface has one.
int HostBroadcast(uint32_t addr_net, uint32_t *bcast_net);

// --- datagram sockets ---
typedef intptr_t Socket; // -1 is no socket
constexpr Socket NO_SOCKET = -1;
int SockLastError(); // the error number of the last failed socket call on this thread
// The system's message for an error number (SockLastError, FileAppend), first letter in
// lower case, for use after a colon: "address already in use".
void ErrorText(int err, char *out, int cap);
// A datagram socket with a receive buffer of UDP_RECV_BUFFER bytes asked for (the system may
// cap it), so a burst that arrives while the receiver is busy waits instead of being dropped.
// On Win32 it is also bound exclusively (SO_EXCLUSIVEADDRUSE), and the ICMP "port
// unreachable" of a vanished peer does not fail the next receive (SIO_UDP_CONNRESET off).
constexpr int UDP_RECV_BUFFER = 4 << 20;
Socket UdpOpen();
int SockBind(Socket s, const SockAddr *addr); // 0 on success
int SockBroadcastEnable(Socket s);            // 0 on success
int SockLocalAddr(Socket s, SockAddr *addr);  // the address it is bound to; 0 on success
void SockClose(Socket s);                     // shuts both directions down, then closes
// Closes a stream socket and throws away what it still had to send (a reset), for a peer
// that stopped reading: its backlog would otherwise trickle out long after it was dropped.
void SockAbort(Socket s);
// Broadcasts: a datagram socket bound to a unicast address receives none on POSIX (Winsock's
// does). Where that is so, this opens a socket bound to the broadcast address bcast_net at
// port_net (network order) that receives them, shared with other such sockets of this host
// (address reuse); where the unicast-bound socket gets them itself it opens nothing. Returns
// 0 and *s (NO_SOCKET when nothing was needed), or -1 (SockLastError).
int UdpBroadcastOpen(uint32_t bcast_net, uint16_t port_net, Socket *s);
// The local end of a datagram: the local unicast address it came to (for a broadcast, the
// address the system answers it from) and the interface it came in on (IP_PKTINFO's
// ipi_spec_dst and ipi_ifindex; Winsock's IN_PKTINFO). All zero: unknown, or for a send,
// the socket's own address.
struct LocalEnd {
    uint32_t addr; // network order
    uint32_t ifindex;
};
// From now on UdpRecvMany tells each datagram's local end, so that a socket bound to
// 0.0.0.0 can answer from the address each client sent to. 0 on success.
int UdpLocalEndEnable(Socket s);
// Waits up to timeout_ms (negative: forever) for one datagram. Returns its length; -1 when
// the receive failed, a datagram longer than len included (it is consumed and lost); -2 when
// the time ran out. *from gets the source address.
int UdpRecvFrom(Socket s, void *buf, int len, SockAddr *from, int timeout_ms);
// Up to n datagrams in as few system calls as the platform allows (recvmmsg on Linux),
// waiting up to timeout_ms for the first. Returns how many were taken (in[0..count)), -2
// when the time ran out, -1 on failure. in[i].got is the datagram's length, or -1 when it
// was longer than in[i].len (consumed and lost); in[i].local its local end (zero unless
// UdpLocalEndEnable).
struct UdpIn {
    void *buf;
    int len;
    int got;
    SockAddr from;
    LocalEnd local;
};
int UdpRecvMany(Socket s, UdpIn *in, int n, int timeout_ms);
// One datagram; returns the bytes sent or -1.
int UdpSendTo(Socket s, const void *buf, int len, const SockAddr *to);
// Many datagrams in as few system calls as the platform allows (sendmmsg on Linux), each
// from its local end (null or a zero address: the socket's own address).
// failed[i] is set to 1 for each datagram that could not be sent, else 0.
struct UdpOut {
    const void *buf;
    int len;
    const SockAddr *to;
    const LocalEnd *local;
};
void UdpSendMany(Socket s, const UdpOut *out, int n, uint8_t *failed);

// --- stream sockets (the chat) ---
Socket TcpListen(const SockAddr *addr, int backlog); // NO_SOCKET on failure
Socket TcpAccept(Socket listener, SockAddr *from);   // NO_SOCKET on failure
Socket TcpConnect(const SockAddr *to);               // NO_SOCKET on failure
// Sends without blocking: the bytes sent (0 when nothing fits now), or -1 when the peer is
// gone. Never raises SIGPIPE.
int TcpSendNow(Socket s, const void *buf, int len);
// Blocking receive: bytes received, 0 when the peer closed, -1 on failure.
int TcpRecv(Socket s, void *buf, int len);
// Waits up to timeout_ms for any of socks[0..n) to be readable; ready[i] set to 1 for each
// readable one. Returns the number ready, 0 on time-out, -1 on failure.
int SockWaitReadable(const Socket *socks, int n, uint8_t *ready, int timeout_ms);
// The same for reading and writing: want[i] and ready[i] are masks of SOCK_READ and
// SOCK_WRITE (a socket with an error or a closed peer counts as ready for what it wanted).
constexpr uint8_t SOCK_READ = 1;
constexpr uint8_t SOCK_WRITE = 2;
int SockWait(const Socket *socks, int n, const uint8_t *want, uint8_t *ready, int timeout_ms);

// --- threads and locks ---
struct Thread;
typedef void (*ThreadEntry)(void *arg);
Thread *ThreadStart(ThreadEntry entry, void *arg); // nullptr when it cannot be started
void ThreadJoin(Thread *t);                        // waits for the end and releases t

struct Lock; // re-entrant (a critical section on Win32)
Lock *LockCreate();
void LockEnter(Lock *l);
void LockLeave(Lock *l);
void LockDelete(Lock *l);

// A wake-up for a worker that waits for work: Signal sets it, Wait clears it.
struct Event;
Event *EventCreate();
void EventSignal(Event *e);
// Returns 1 when signalled, 0 when timeout_ms ran out.
int EventWait(Event *e, int timeout_ms);
void EventDelete(Event *e);

// --- time ---
void LocalTimeGet(SysTime *st);  // local time, milliseconds included
void SystemTimeGet(SysTime *st); // UTC
void SleepMs(int ms);
uint32_t TickMs(); // monotonic milliseconds

// --- console ---
constexpr int KEY_NONE = -1;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_END = 0x100; // any of the terminal's End key sequences
// Keys are read only from a terminal on standard input (a console on Win32), and only while
// the process is in its foreground (a background job that touched the terminal would be
// stopped by it; a Win32 console has no background jobs). ConsoleOpen switches it to raw,
// non-blocking reading when it can; ConsoleKeyRead does so again when the process comes
// (back) to the foreground. ConsoleClose, and the process's exit, restore the mode.
// ConsoleOpen says whether keys are read now.
enum { CONSOLE_KEYS = 0, CONSOLE_NOT_TERMINAL = 1, CONSOLE_BACKGROUND = 2 };
int ConsoleOpen();
void ConsoleClose();
// The next key typed, without waiting: KEY_NONE, KEY_END, KEY_ESCAPE (Escape alone) or a byte.
// KEY_NONE while the process is not in its terminal's foreground.
int ConsoleKeyRead();
// Standard output flushed at every line end, so a pipe sees each line as it is written (on
// Win32, whose C runtime has no line buffering, not buffered at all; a console is also
// switched to UTF-8 both ways until the process ends).
void ConsoleLineBuffered();
// Writes len bytes to standard output past the C runtime's buffer and lock, waiting as long
// as the console or pipe takes to accept them (on Win32 each LF as CR LF, as the runtime's
// text mode would). 0, or an error number. For a thread that alone writes standard output.
int ConsoleWrite(const char *data, int len);

// --- text encodings (the chat travels in code page 932, the terminal speaks UTF-8) ---
// Converts in[0..len) from one encoding to the other ("UTF-8", "CP932"); returns the bytes
// written to out (at most cap), or -1 when the text cannot be converted.
int TextConvert(const char *from, const char *to, const char *in, int len, char *out, int cap);

// --- files ---
// Appends data to the file at path (created if missing) without ever waiting for it: opened,
// written and closed again. 0, an error number (ErrorText), or FILE_NOT_REGULAR for anything
// but a plain file (a FIFO, a device, a pipe), which could block or swallow the text. On
// Win32 each LF is written as CR LF, as Windows' text files end their lines. The null device
// (/dev/null, NUL) is taken as a file that keeps nothing: 0, and nothing is written.
constexpr int FILE_NOT_REGULAR = -1;
int FileAppend(const char *path, const void *data, int len);
// Puts data in place as the whole content of the file at path: written to a new file beside
// it, then renamed over it, so a reader sees the old content or the new, never half. 0, or an
// error number.
int FileReplace(const char *path, const void *data, int len);

// --- process ---
[[noreturn]] void ProcessExit(int status); // ends the process at once, all threads

// --- stop signals (SIGINT, SIGTERM, SIGHUP; on Win32 the console's Ctrl+C, Ctrl+Break and
// close) ---
// A stop signal sets the flag that StopSignalSeen reports; on POSIX it also interrupts a
// blocking read.
void StopSignalsCatch();
// For a program that polls StopSignalSeen (the relay server): as StopSignalsCatch, but the
// signals stay pending, in this thread and in every thread it starts afterwards, until
// StopSignalSeen takes them. No handler then runs at an arbitrary moment of some thread,
// where a runtime can lose it (ThreadSanitizer's drops a signal that lands while it sets up
// the thread's signal state). Call it before starting any thread.
void StopSignalsHold();
int StopSignalSeen(); // 1 once a stop signal has arrived
// SIGUSR1 asks a program for its list (the relay server: who is on). Caught or held as the
// stop signals are (it goes with StopSignalsCatch and StopSignalsHold); ListSignalSeen
// reports 1 once per arrival. Win32 has no such signal: always 0 there.
int ListSignalSeen();
// How a user stops a program from outside, for messages: "SIGINT or SIGTERM" on POSIX,
// "Ctrl+C or Ctrl+Break" on Win32.
extern const char *const STOP_SIGNALS_TEXT;
