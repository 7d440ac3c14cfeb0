#include "view/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char CommandLineUsage[] =
    "usage: mapforge [--workdir DIR] [--map FILE] [--camera X,Y,Z,ROTX,ROTY]\n"
    "       mapforge --render OUT.png [--workdir DIR] [--map FILE] [--camera X,Y,Z,ROTX,ROTY] "
    "[--frames N] [--size WxH]\n"
    "       mapforge --help | --version\n"
    "  --render OUT.png  draw N frames off screen in the work folder and write the last\n"
    "  --workdir DIR     work in DIR (default: the current folder; from the home folder or /\n"
    "                    without data/xfile/, the per-user folder ~/.local/share/mapforge)\n"
    "  --map FILE        load this map file first, as the map dialog's load does\n"
    "  --camera ...      camera position and pitch and yaw in degrees (default 0,0,-200,0,0)\n"
    "  --frames N        frames to draw, 1 or more (default 2)\n"
    "  --size WxH        picture size in pixels (default 640x480)\n"
    "  --version         print the version and exit\n";

const char CommandLineVersion[] = "mapforge " MAPFORGE_VERSION "\n";

static bool ParseFloat(const char *&s, float *out) {
    char *end;
    errno = 0;
    float v = std::strtof(s, &end);
    if (end == s || errno != 0 || !std::isfinite(v))
        return false;
    *out = v;
    s = end;
    return true;
}

static bool ParseInt(const char *&s, int lo, int hi, int *out) {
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

bool ParseCommandLine(int argc, char **argv, CommandLine *cl) {
    *cl = CommandLine{};
    cl->Frames = 2;
    cl->Width = 640;
    cl->Height = 480;
    bool frames = false, size = false;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        cl->Version = true;
        return true;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        cl->Help = true;
        return true;
    }
    for (int i = 1; i < argc; i++) {
        const char *opt = argv[i];
        if (i + 1 >= argc)
            return false;
        const char *v = argv[++i];
        if (std::strcmp(opt, "--render") == 0 && !cl->Render && *v) {
            cl->Render = v;
        } else if (std::strcmp(opt, "--workdir") == 0 && !cl->WorkDir && *v) {
            cl->WorkDir = v;
        } else if (std::strcmp(opt, "--map") == 0 && !cl->Map && *v) {
            cl->Map = v;
        } else if (std::strcmp(opt, "--camera") == 0 && !cl->HasCamera) {
            for (int n = 0; n < 5; n++) {
                if ((n > 0 && *v++ != ',') || !ParseFloat(v, &cl->Camera[n]))
                    return false;
            }
            if (*v)
                return false;
            cl->HasCamera = true;
        } else if (std::strcmp(opt, "--frames") == 0 && !frames) {
            if (!ParseInt(v, 1, 1000000, &cl->Frames) || *v)
                return false;
            frames = true;
        } else if (std::strcmp(opt, "--size") == 0 && !size) {
            if (!ParseInt(v, 1, 16384, &cl->Width) || *v++ != 'x' ||
                !ParseInt(v, 1, 16384, &cl->Height) || *v)
                return false;
            size = true;
        } else {
            return false;
        }
    }
    // The frame count and size belong to off-screen rendering only.
    return cl->Render || (!frames && !size);
}
