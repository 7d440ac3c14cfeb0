// mapforge's command line.
#pragma once

#include <string>

// mapforge [--workdir DIR] [--map FILE | MAPFILE] [--camera X,Y,Z,ROTX,ROTY]
// mapforge --render OUT.png [--workdir DIR] [--map FILE] [--camera X,Y,Z,ROTX,ROTY] [--frames N]
//          [--size WxH] [--pointer X,Y]
// mapforge --help | --version
struct CommandLine {
    bool Help;            // print the usage and exit
    bool Version;         // print the version and exit
    const char *WorkDir;  // the folder to work in; null: chosen at start (see work_folder.h)
    const char *Render;   // the PNG to write; null: open the window
    const char *Map;      // a map file to load at start, as the dialog's load would; or null
    // A map file named alone (as file managers and "Open with" pass it), relative to the
    // folder mapforge was started in: opened as a dropped file is; or null.
    const char *File;
    bool HasCamera;
    float Camera[5];      // x, y, z, pitch, yaw
    int Frames;           // frames drawn before the last one is written; 2 by default
    int Width, Height;    // the off-screen back buffer; 640 x 480 by default
    bool HasPointer;      // a pointer over the off-screen view, at Pointer (pixels)
    float Pointer[2];
};

extern const char CommandLineUsage[];
// "mapforge VERSION", the project's version.
extern const char CommandLineVersion[];

// False on anything it does not understand, with why naming the argument at fault; cl then
// holds what was read so far.
bool ParseCommandLine(int argc, char **argv, CommandLine *cl, std::string *why);
// The start both shells share: parses the command line into cl and answers what needs no
// window (a mistake with the usage on standard error, --help, --version). Returns the exit
// code when the program is done, or -1 when the shell goes on with cl.
int CommandLineStart(int argc, char **argv, CommandLine *cl);
