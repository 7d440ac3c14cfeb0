// hubserve's subcommands, so that a user can drive the client library from a shell:
// client, search, chat-server, chat-client. Each returns the process's exit status.
#pragma once

int ClientCommand(int argc, char **argv);
int SearchCommand(int argc, char **argv);
int ChatServerCommand(int argc, char **argv);
int ChatClientCommand(int argc, char **argv);
