/*
 * Turns the argument list into a CommandLine and decides whether the program goes on.
 * CommandLineStart runs ParseCommandLine, which walks the arguments once, handing numbers to two
 * small parsers that move a shared text position forward, so that separators are checked between
 * calls. The first mistake ends the walk with a message in why; CommandLineStart prints it with
 * the usage, and otherwise answers help and version requests itself.
 */
#include "view/command_line.h"

#include "edit/edit_state.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char CommandLineUsage[] =
    "usage: mapforge [--workdir DIR] [--map FILE | MAPFILE] [--camera X,Y,Z,ROTX,ROTY]\n"
    "       mapforge --render OUT.png [--workdir DIR] [--map FILE | MAPFILE] "
    "[--camera X,Y,Z,ROTX,ROTY] [--frames N] [--size WxH] [--pointer X,Y]\n"
    "       mapforge --help | --version\n"
    "  --render OUT.png  draw N frames off screen in the work folder and write the last\n"
    "  --workdir DIR     work in DIR (default: the current folder; from the home folder or /\n"
    "                    without data/xfile/, the per-user folder ~/.local/share/mapforge)\n"
    "  --map FILE        load this map file (in the work folder) first, as the map dialog's\n"
    "                    load does\n"
    "  MAPFILE           open this map file (from where mapforge starts), as a dropped one\n"
    "  --camera ...      camera position and pitch and yaw in degrees (default 0,0,-200,0,0)\n"
    "  --frames N        frames to draw, 1 or more (default 2)\n"
    "  --size WxH        picture size in pixels (default 640x480)\n"
    "  --pointer X,Y     a mouse pointer at this pixel of the picture: it shows the build\n"
    "                    plane, the ghost of the brush and the pointed cell, as the view does\n"
    "  --version         print the version and exit\n"
    "environment:\n"
    "  MAPFORGE_FRAME_SLEEP_MS=N  sleep N milliseconds after every frame (a low frame rate)\n";

const char CommandLineVersion[] = "mapforge " MAPFORGE_VERSION "\n";

// Reads one number at s and moves s just past it, so that the caller can check what follows; on
// failure s and out stay as they were.
static bool ParseFloat(const char *&s, float *out) {
    char *end;
    // strtof sets errno on a range error but does not clear it, so an error left from earlier
    // would reject a good number.
    errno = 0;
    float v = std::strtof(s, &end);
    if (end == s || errno != 0 || !std::isfinite(v))
        return false;
    *out = v;
    s = end;
    return true;
}

static bool ParseInt(const char *&s, int lo, int hi, int *out) {
    // strtol would skip leading spaces and take a sign; asking for a digit first refuses both " 5"
    // and "+5".
    if (*s < '0' || *s > '9')
        return false;
    char *end;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || v < lo || v > hi)
        return false;
    *out = static_cast<int>(v);
    s = end;
    return true;
}

// Its constant false lets a caller store the message and return in one statement.
static bool Fail(std::string *why, const std::string &text) {
    *why = text;
    return false;
}

bool ParseCommandLine(int argc, char **argv, CommandLine *cl, std::string *why) {
    *cl = CommandLine{};
    cl->Frames = 2;
    cl->Width = 640;
    cl->Height = 480;
    // Frames and size have defaults, so their values cannot tell whether the option was given;
    // these flags can.
    bool frames = false, size = false, pointer = false;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        cl->Version = true;
        return true;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        cl->Help = true;
        return true;
    }
    for (int i = 1; i < argc; i++) {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "--version")
            return Fail(why, opt + " goes alone");
        // An empty argument is no file name: it falls through to the unknown-argument message.
        if (!opt.empty() && opt[0] != '-') {
            if (cl->File)
                return Fail(why, "one map file at most (given '" + std::string(cl->File) +
                                     "' and '" + opt + "')");
            cl->File = argv[i];
            continue;
        }
        const bool known = opt == "--render" || opt == "--workdir" || opt == "--map" ||
                           opt == "--camera" || opt == "--frames" || opt == "--size" ||
                           opt == "--pointer";
        if (!known)
            return Fail(why, "unknown argument '" + opt + "'");
        if (i + 1 >= argc)
            return Fail(why, opt + " needs a value");
        // The next argument is taken whatever it starts with, so a camera value such as -5,0,0,0,0
        // is not mistaken for an option.
        const char *v = argv[++i];
        // Copied now, since the parsers below move v away from the start of the value.
        const std::string given = " (given '" + std::string(v) + "')";
        // A field still null has not been given yet, which is how a repeat is noticed without a
        // flag of its own.
        auto text = [&](const char *&field) {
            if (field)
                return Fail(why, opt + " given twice");
            if (!*v)
                return Fail(why, opt + " needs a value");
            // Points into argv without a copy, so argv must outlive the use of cl.
            field = v;
            return true;
        };
        if (opt == "--render") {
            if (!text(cl->Render))
                return false;
        } else if (opt == "--workdir") {
            if (!text(cl->WorkDir))
                return false;
        } else if (opt == "--map") {
            if (!text(cl->Map))
                return false;
        } else if (opt == "--camera") {
            if (cl->HasCamera)
                return Fail(why, opt + " given twice");
            for (int n = 0; n < 5; n++) {
                // For 1,2,3,4,5 the first pass reads 1 and stops at the comma; each later pass
                // steps over one comma before reading. A missing comma ends the parse at once, so
                // v is not read after stepping past the terminator.
                if ((n > 0 && *v++ != ',') || !ParseFloat(v, &cl->Camera[n]))
                    return Fail(why, "--camera wants five numbers X,Y,Z,ROTX,ROTY" + given);
            }
            if (*v)
                return Fail(why, "--camera wants five numbers X,Y,Z,ROTX,ROTY" + given);
            cl->HasCamera = true;
        } else if (opt == "--pointer") {
            if (pointer)
                return Fail(why, opt + " given twice");
            if (!ParseFloat(v, &cl->Pointer[0]) || *v++ != ',' || !ParseFloat(v, &cl->Pointer[1]) ||
                *v)
                return Fail(why, "--pointer wants two numbers X,Y" + given);
            pointer = true;
            cl->HasPointer = true;
        } else if (opt == "--frames") {
            if (frames)
                return Fail(why, opt + " given twice");
            if (!ParseInt(v, 1, 1000000, &cl->Frames) || *v)
                return Fail(why, "--frames wants a whole number from 1 to 1000000" + given);
            frames = true;
        } else {
            if (size)
                return Fail(why, opt + " given twice");
            // 640x480 reads 640, steps over the x and reads 480, and the final test refuses
            // trailing text. A failure may leave Width already changed.
            if (!ParseInt(v, 1, 16384, &cl->Width) || *v++ != 'x' ||
                !ParseInt(v, 1, 16384, &cl->Height) || *v)
                return Fail(why, "--size wants WxH, each from 1 to 16384" + given);
            size = true;
        }
    }
    if (cl->File && cl->Map)
        return Fail(why, "a map file and --map cannot both be given");
    // The frame count and size belong to off-screen rendering only.
    if (!cl->Render && (frames || size || pointer))
        return Fail(why, std::string(frames ? "--frames" : size ? "--size" : "--pointer") +
                             " goes with --render only");
    return true;
}

int CommandLineStart(int argc, char **argv, CommandLine *cl) {
    std::string why;
    bool ok = ParseCommandLine(argc, argv, cl, &why);
    // An equal length is refused too, because the terminating zero needs the last byte.
    if (ok && cl->Map && std::strlen(cl->Map) >= sizeof FileName) {
        ok = false;
        why = "--map: the name is longer than the map dialog's " +
              std::to_string(sizeof FileName - 1) + " bytes";
    }
    if (!ok) {
        std::fprintf(stderr, "mapforge: %s\n", why.c_str());
        std::fputs(CommandLineUsage, stderr);
        return 2;
    }
    if (cl->Help) {
        std::fputs(CommandLineUsage, stdout);
        return 0;
    }
    if (cl->Version) {
        std::fputs(CommandLineVersion, stdout);
        return 0;
    }
    return -1;
}
