// A member's text on its way through the chat server: its bytes wait here until they can go
// out as whole lines, so that one member's line never has another's text inside it and a
// code page 932 character is never cut between two relays.
//
// What goes out, and when:
// - everything up to a line feed (CR LF travels as it came), at once;
// - without a line feed, 1,024 bytes or one less, ending where a character ends, at once;
// - text that no line feed follows (a game's text, a terminal in character mode) once the
//   member has sent nothing more for CHAT_HOLD_MS; a lone first byte of a character at its
//   end waits CHAT_HALF_HOLD_MS for its second, then goes too, so no byte waits for ever;
// - when the member leaves, its whole characters; a half character is dropped.
#pragma once

#include <cstdint>

#include "chat.h"

// Long enough for the pieces of one line that a client writes back to back (chat-client
// sends a long line in pieces of 1,024 bytes) to meet, short enough to pass unnoticed in a
// conversation.
constexpr int CHAT_HOLD_MS = 200;
constexpr int CHAT_HALF_HOLD_MS = 1000;

struct ChatLine {
    char buf[2 * CHAT_TEXT_MAX]; // never more than CHAT_TEXT_MAX - 1 between two receives
    int len;
    uint32_t last_ms; // TickMs() of the latest bytes
    char head[3];     // the first bytes of the line under way, already relayed or not...
    int head_len;     // ...as many as are known (a farewell is a line that starts "bye")
};

// The next piece of buf that may go out: its length from buf[0], 0 when none may yet.
// *farewell is set when the piece completes a line head of "bye": the member leaves after it,
// and the caller drops what follows. `ending`: the member has gone; whole characters go out.
int ChatLineNext(const ChatLine *l, uint32_t now, bool ending, bool *farewell);
// Takes n bytes off the front, once they have been relayed.
void ChatLineTake(ChatLine *l, int n);
// How many of buf[0..n) form whole code page 932 characters (a trailing first byte of two
// does not).
int Cp932WholeBytes(const char *buf, int n);
// The time left until l's held text may go out; -1 when nothing is held.
int ChatLineWait(const ChatLine *l, uint32_t now);

// The members' lines under way, found by socket: the server's thread only. An entry is
// taken by a member's first text and given back when it leaves.
ChatLine *ChatLineOf(Socket s);
void ChatLineRelease(Socket s);
// The time until the first held text may go out; `cap` when none is held or it is later.
int ChatLinesWait(uint32_t now, int cap);
