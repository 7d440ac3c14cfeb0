// The chat server's handling of what members send, driven through ChatServerPass. The chat
// code receives and sends on sockets itself and has no entry point that takes bytes, so the
// members here are local socket pairs (no network): the harness writes a member's bytes
// into its end of a pair, runs passes until they have been taken in, and reads what every
// member was sent. Each write is one whole line (the fuzzer's bytes without their line feeds,
// one line feed at the end or just before the first NUL), since text without a line end is
// held for a while before it goes (hubserve/tests/test_chat_lines.cpp tests the holding and
// the cutting of long lines with real time). Checked after each step, against a model of
// the set:
//   - every member still in the set gets each line up to its first NUL, the sender too, in
//     order, and nothing else;
//   - a line that starts with "bye" drops its sender after the relay, a closed member is
//     dropped and nothing is relayed for it;
//   - ChatMembers keeps the listening socket in slot 0 and the members in joining order.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chat.h"

namespace {

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "chat relay fuzz: %s\n", what);
        std::abort();
    }
}

// Slot 0 of the set: one end of a pair that nobody writes to, so it is never ready and
// ChatServerPass never tries to accept on it.
int Listener = -1;
int ListenerPeer = -1;

struct Member {
    int server_end; // in ChatMembers
    int peer_end;   // the harness's side
};
std::vector<Member> Members; // the model, in joining order

void AddMember() {
    int sv[2];
    Check(socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0, "socketpair failed");
    // Big enough that a member that is read after every step never fills up.
    int big = 1 << 18;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    fcntl(sv[1], F_SETFL, O_NONBLOCK);
    MemberAdd(sv[0], &ChatMembers);
    Members.push_back({sv[0], sv[1]});
}

// Everything the member has been sent so far; eof set when the server closed its end.
std::string ReadAll(int fd, bool *eof) {
    std::string got;
    char buf[4096];
    *eof = false;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) *eof = true;
        return got;
    }
}

void CheckSet() {
    Check(ChatMembers.count == Members.size() + 1, "set size differs from the model");
    Check(ChatMembers.sock[0] == Listener, "the listening socket left slot 0");
    for (size_t i = 0; i < Members.size(); ++i)
        Check(ChatMembers.sock[i + 1] == Members[i].server_end, "members out of joining order");
}

void Reset() {
    for (const Member &m : Members) {
        MemberDelete(m.server_end, &ChatMembers);
        close(m.server_end);
        close(m.peer_end);
    }
    Members.clear();
    MemberClear(&ChatMembers);
    MemberAdd(Listener, &ChatMembers);
}

// Runs passes until the member's bytes have all been read or it has left; every text that
// a pass relays is checked at every member right away.
void Deliver(size_t sender, const std::string &bytes) {
    size_t taken = 0;
    while (taken < bytes.size()) {
        // One receive takes at most 1024 bytes of what is waiting.
        const size_t n = std::min<size_t>(bytes.size() - taken, CHAT_TEXT_MAX);
        const std::string chunk = bytes.substr(taken, n);
        taken += n;
        const std::string text = chunk.substr(0, chunk.find('\0'));
        const bool farewell = text.size() >= 3 && text.compare(0, 3, "bye") == 0;
        Check(ChatServerPass() == 1, "the pass asked the server to end");
        for (size_t i = 0; i < Members.size(); ++i) {
            bool eof;
            const std::string got = ReadAll(Members[i].peer_end, &eof);
            Check(got == text, "a member did not get exactly the text up to its NUL");
            Check(!eof || (farewell && i == sender), "a member was closed that should stay");
        }
        if (farewell) {
            bool eof;
            ReadAll(Members[sender].peer_end, &eof);
            Check(eof, "a member that said bye was not closed");
            close(Members[sender].peer_end);
            Members.erase(Members.begin() + static_cast<long>(sender));
            CheckSet();
            return;
        }
        CheckSet();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int sv[2];
    Check(socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0, "socketpair failed");
    Listener = sv[0];
    ListenerPeer = sv[1];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reset();
    for (int i = 0; i < 3; ++i)
        AddMember();
    CheckSet();
    size_t pos = 0;
    auto byte = [&] { return pos < size ? data[pos++] : uint8_t{0}; };
    while (pos < size) {
        const uint8_t op = byte();
        if (Members.empty() || (op & 0xc0) == 0xc0) {
            if (Members.size() < 8) AddMember();
            CheckSet();
            continue;
        }
        const size_t who = (op & 0x3f) % Members.size();
        if ((op & 0xc0) == 0x80) {
            // The member closes its end: dropped at the next pass, nothing relayed.
            close(Members[who].peer_end);
            Check(ChatServerPass() == 1, "the pass asked the server to end");
            Members.erase(Members.begin() + static_cast<long>(who));
            CheckSet();
            for (const Member &m : Members) {
                bool eof;
                Check(ReadAll(m.peer_end, &eof).empty() && !eof, "a closed member caused a relay");
            }
            continue;
        }
        size_t len = byte();
        if (op & 0x40) len = len * 4 + byte() % 4; // up to one receive's 1,024 bytes
        std::string bytes;
        for (size_t i = 0; i < len && pos < size; ++i) {
            const char c = static_cast<char>(byte());
            if (c != '\n') bytes.push_back(c);
        }
        // One whole line in one receive: the line feed ends the text the NUL would end.
        if (bytes.size() > CHAT_TEXT_MAX - 1) bytes.resize(CHAT_TEXT_MAX - 1);
        const size_t nul = bytes.find('\0');
        bytes.insert(nul == std::string::npos ? bytes.size() : nul, 1, '\n');
        Check(write(Members[who].peer_end, bytes.data(), bytes.size()) ==
                  static_cast<ssize_t>(bytes.size()),
              "short write into a member's pair");
        Deliver(who, bytes);
    }
    return 0;
}
