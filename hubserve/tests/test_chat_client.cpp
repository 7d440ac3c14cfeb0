// chat-client with a line longer than one text: sent in pieces cut where a character ends,
// so the whole line arrives as typed instead of being refused.
#include <gtest/gtest.h>

#include <string>

#include "chat.h"
#include "server_process.h"

TEST(ChatClient, LongLineGoesInPiecesCutBetweenCharacters) {
    // A listener stands in for the chat server, so the test sees the bytes as sent.
    StandInChat chat;
    ASSERT_TRUE(chat.Start());
    ServerProcess &c = chat.client;
    Socket peer = chat.peer;
    uint8_t ready;
    // Three bytes, then 600 characters of two bytes (three in UTF-8): a text's 1,024th byte
    // would be the first of a character, on the wire as on the terminal.
    std::string typed = "abc", want = "abc";
    for (int i = 0; i < 600; i++) {
        typed += "あ";
        want += "\x82\xa0";
    }
    typed += "\n";
    want += "\n";
    c.Type(typed);
    std::string got;
    char buf[2048];
    for (long long end = NowMs() + Limit(WAIT_MS); got.size() < want.size() && NowMs() < end;) {
        if (SockWaitReadable(&peer, 1, &ready, 100) <= 0) continue;
        int n = TcpRecv(peer, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, n);
    }
    EXPECT_EQ(got, want);
    c.CloseInput();
    EXPECT_EQ(c.WaitExit(), 0);
    EXPECT_EQ(c.ErrText().find("not sent"), std::string::npos) << c.ErrText();
}
