// The command-line parser of the server and of every subcommand. Each declares its options
// as a table of what it takes and where the value goes; the parser checks each value and,
// when one is wrong, says which argument and why in the same words for all of them.
#pragma once

#include <cstddef>

struct CmdOption {
    enum Kind {
        FLAG,   // no value: *flag = 1
        ADDR,   // an IPv4 address in dotted decimal: *text = the value
        NUMBER, // a whole number from lo to hi: *number = it
        TEXT,   // any value but the empty one: *text = the value
    };
    const char *name; // "--port"
    Kind kind;
    long long lo, hi; // NUMBER's range
    const char *what; // NUMBER: "wants a number from 1 to 65535"; TEXT: "needs a file name"
    int *flag;
    const char **text;
    long long *number;
};

struct CmdLine {
    const CmdOption *options;
    int count;
    // The one argument that is not an option, if the command takes one ("HOST"); null: none,
    // and such an argument is an unknown one. Checked as an IPv4 address.
    const char *positional_name;
    const char **positional;
};

enum { CMD_RUN = 0, CMD_HELP = 1, CMD_BAD = -1 };
// Parses argv[first..argc). CMD_HELP as soon as --help comes; CMD_BAD with why saying what
// is wrong, naming the argument at fault; else CMD_RUN with every value stored.
int CmdParse(const CmdLine &line, int argc, char **argv, int first, char *why, size_t cap);

// What an address option's complaint says.
extern const char *const CMD_WANTS_ADDR; // "wants an IPv4 address such as 192.168.0.10"
