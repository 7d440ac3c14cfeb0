// The receive loop and the three handlings of a datagram.
#pragma once

#include "packet.h"

// One received datagram, handled whole under NodeLock: what the receive loop does after each
// successful receive. Callable without any socket: the replies and relay passes it causes go
// through ReplyOut and RelayOut. local: the local end it came to (null: the socket's own).
void DatagramHandle(const void *bytes, int len, const SockAddr *from,
                    const LocalEnd *local = nullptr);
void LoginHandle();
void StateHandle();
void LogoutHandle();
void SearchHandle(); // only with AnswerSearch
// Receives until EndFlag is set; notices it within ~100 ms even without traffic. search:
// sockets that receive broadcasts (UdpBroadcastOpen), of which only searches are taken.
void ReceiveLoop(Socket sock, const Socket *search = nullptr, int nsearch = 0);
