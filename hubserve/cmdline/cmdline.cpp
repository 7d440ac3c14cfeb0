/*
 * Walks the arguments once, left to right, looks each option up in the caller's table and writes
 * the checked value through that entry's pointer. The first bad argument ends the walk with its
 * complaint in why. Values stored before that, or before --help, stay stored, so the result has to
 * be checked first.
 */
#include "cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

const char *const CMD_WANTS_ADDR = "wants an IPv4 address such as 192.168.0.10";

static int Bad(char *why, size_t cap, const char *opt, const char *what, const char *given) {
    if (given)
        std::snprintf(why, cap, "%s %s (given '%s')", opt, what, given);
    else
        std::snprintf(why, cap, "%s %s", opt, what);
    return CMD_BAD;
}

static int IsAddr(const char *v) {
    uint32_t a;
    return AddrFromText(v, &a) == 0;
}

static const CmdOption *Find(const CmdLine &line, const char *name) {
    for (int i = 0; i < line.count; i++)
        if (!std::strcmp(line.options[i].name, name)) return &line.options[i];
    return nullptr;
}

int CmdParse(const CmdLine &line, int argc, char **argv, int first, char *why, size_t cap) {
    for (int i = first; i < argc; i++) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--help")) return CMD_HELP;
        // Once *positional is set, a second bare argument falls through to Find and is reported as
        // unknown, so the caller starts it at null.
        if (line.positional && a[0] != '-' && !*line.positional) {
            if (!IsAddr(a)) return Bad(why, cap, line.positional_name, CMD_WANTS_ADDR, a);
            *line.positional = a;
            continue;
        }
        const CmdOption *o = Find(line, a);
        if (!o) {
            std::snprintf(why, cap, "unknown argument '%s'", a);
            return CMD_BAD;
        }
        if (o->kind == CmdOption::FLAG) {
            *o->flag = 1;
            continue;
        }
        if (i + 1 >= argc) return Bad(why, cap, a, "needs a value", nullptr);
        // The value may begin with a dash, so --ch-no -5 works.
        const char *v = argv[++i];
        switch (o->kind) {
        case CmdOption::ADDR:
            if (!IsAddr(v)) return Bad(why, cap, a, CMD_WANTS_ADDR, v);
            *o->text = v;
            break;
        case CmdOption::NUMBER: {
            char *end;
            long long n = std::strtoll(v, &end, 10);
            // An empty value reads as 0, which a range from 0 would accept, hence the test of *v;
            // *end rejects 80x.
            if (*v == 0 || *end != 0 || n < o->lo || n > o->hi) return Bad(why, cap, a, o->what, v);
            *o->number = n;
            break;
        }
        case CmdOption::TEXT:
            if (*v == 0) return Bad(why, cap, a, o->what, nullptr);
            *o->text = v;
            break;
        case CmdOption::FLAG:
            break;
        }
    }
    return CMD_RUN;
}
