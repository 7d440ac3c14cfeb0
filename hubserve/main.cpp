// hubserve: the relay server.
#include "server_main.h"

int main(int argc, char** argv) { return ServerMain(argc, argv); }
