#include "chat_lines.h"

#include <cstring>

static bool IsLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
}

int Cp932WholeBytes(const char *buf, int n) {
    int i = 0;
    while (i < n) {
        if (!IsLead(static_cast<unsigned char>(buf[i])))
            i++;
        else if (i + 1 < n)
            i += 2;
        else
            break;
    }
    return i;
}

static bool IsFarewell(const char *head, int head_len) {
    return head_len >= 3 && std::memcmp(head, "bye", 3) == 0;
}

int ChatLineNext(const ChatLine *l, uint32_t now, bool ending, bool *farewell) {
    *farewell = false;
    if (l->len == 0) return 0;
    // Every whole line at once, in one piece (the receivers get them back to back anyway);
    // but a farewell line ends the piece, since nothing of the member's goes out after it.
    char head[3];
    int head_len = l->head_len;
    std::memcpy(head, l->head, sizeof head);
    int lines_end = 0;
    for (int i = 0; i < l->len; i++) {
        char c = l->buf[i];
        if (c != '\n') {
            if (head_len < 3) head[head_len++] = c;
            continue;
        }
        lines_end = i + 1;
        if (IsFarewell(head, head_len)) {
            *farewell = true;
            return lines_end;
        }
        head_len = 0;
    }
    if (lines_end > 0) return lines_end;
    // No line end: a piece of a line.
    int n = 0;
    if (l->len >= CHAT_TEXT_MAX) {
        n = Cp932WholeBytes(l->buf, CHAT_TEXT_MAX);
    } else if (ending) {
        n = Cp932WholeBytes(l->buf, l->len);
    } else {
        uint32_t quiet = now - l->last_ms;
        if (quiet >= static_cast<uint32_t>(CHAT_HALF_HOLD_MS))
            n = l->len;
        else if (quiet >= static_cast<uint32_t>(CHAT_HOLD_MS))
            n = Cp932WholeBytes(l->buf, l->len);
    }
    if (n > 0 && l->head_len < 3) {
        // A line whose head "bye" is complete with this piece: a terminal in character mode
        // sends it key by key, and the member leaves as soon as it is there.
        std::memcpy(head, l->head, sizeof head);
        head_len = l->head_len;
        for (int i = 0; i < n && head_len < 3; i++)
            head[head_len++] = l->buf[i];
        *farewell = IsFarewell(head, head_len);
    }
    return n;
}

void ChatLineTake(ChatLine *l, int n) {
    for (int i = 0; i < n; i++) {
        if (l->buf[i] == '\n')
            l->head_len = 0;
        else if (l->head_len < 3)
            l->head[l->head_len++] = l->buf[i];
    }
    l->len -= n;
    std::memmove(l->buf, l->buf + n, static_cast<size_t>(l->len));
}

int ChatLineWait(const ChatLine *l, uint32_t now) {
    if (l->len == 0) return -1;
    int limit = Cp932WholeBytes(l->buf, l->len) > 0 ? CHAT_HOLD_MS : CHAT_HALF_HOLD_MS;
    uint32_t quiet = now - l->last_ms;
    return quiet >= static_cast<uint32_t>(limit) ? 0 : limit - static_cast<int>(quiet);
}

namespace {
struct LineEntry {
    int used;
    Socket s;
    ChatLine line;
};
LineEntry Lines[CHAT_SET_SIZE];
} // namespace

ChatLine *ChatLineOf(Socket s) {
    LineEntry *free_entry = nullptr;
    for (LineEntry &e : Lines) {
        if (e.used && e.s == s) return &e.line;
        if (!e.used && !free_entry) free_entry = &e;
    }
    if (!free_entry) return nullptr; // cannot happen: an entry for each of the set's sockets
    std::memset(free_entry, 0, sizeof *free_entry);
    free_entry->used = 1;
    free_entry->s = s;
    return &free_entry->line;
}

void ChatLineRelease(Socket s) {
    for (LineEntry &e : Lines)
        if (e.used && e.s == s) e.used = 0;
}

int ChatLinesWait(uint32_t now, int cap) {
    for (const LineEntry &e : Lines) {
        if (!e.used) continue;
        int left = ChatLineWait(&e.line, now);
        if (left >= 0 && left < cap) cap = left;
    }
    return cap;
}
