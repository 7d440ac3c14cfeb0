// hubserve: the relay server; its subcommands drive the client library it carries.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "server_main.h"

int main(int argc, char **argv) {
    // Counts only when it stands alone; with more arguments after it, it goes on to ServerMain.
    if (argc == 2 && !std::strcmp(argv[1], "--version")) {
        std::puts("hubserve " HUBSERVE_VERSION);
        return 0;
    }
    if (argc > 1) {
        if (!std::strcmp(argv[1], "client")) return ClientCommand(argc, argv);
        if (!std::strcmp(argv[1], "search")) return SearchCommand(argc, argv);
        if (!std::strcmp(argv[1], "chat-server")) return ChatServerCommand(argc, argv);
        if (!std::strcmp(argv[1], "chat-client")) return ChatClientCommand(argc, argv);
    }
    // No argument, or a first one that names no subcommand, ends up here with argv passed on
    // whole.
    return ServerMain(argc, argv);
}
