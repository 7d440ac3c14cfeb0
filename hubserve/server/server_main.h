#pragma once

// The relay server's command line, start-up, receive loop and shutdown; returns the exit
// status (0 after a normal stop, 1 when the socket cannot be made or bound, 2 for a bad
// command line).
int ServerMain(int argc, char **argv);
