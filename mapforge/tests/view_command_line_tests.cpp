// mapforge's command line, as a user meets it: the help, bad arguments and a missing display.
#include "view_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Runs mapforge as a separate process in a scratch folder and judges it by its exit code, its two
// output streams and the files it leaves. The exit codes under test are 0 for help, 2 for a bad
// command line and 1 when there is no display. Help goes to standard output, while complaints are
// looked for on standard error.
TEST(ViewCommandLine, HelpPrintsTheUsageAndExits0) {
    ScratchDir dir;
    ProcessResult r = RunMapforge(dir.Path, {"--help"}, 20000);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // With a start position of 0, rfind can match only at the very beginning, so this asks whether
    // the output starts with the usage.
    EXPECT_EQ(r.Out.rfind("usage: mapforge", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("--render OUT.png"), std::string::npos) << r.Out;
}

// Each bad command line names the argument at fault before the usage.
TEST(ViewCommandLine, BadArgumentsSayWhatIsWrongPrintTheUsageAndExit2) {
    // why need not be the whole message, only its end: later cases for the same option give just
    // the "(given ...)" part.
    struct Case {
        std::vector<std::string> args;
        std::string why;
    };
    const std::vector<Case> cases = {
        {{"--bogus", "1"}, "unknown argument '--bogus'"},
        {{"a.txt", "b.txt"}, "one map file at most (given 'a.txt' and 'b.txt')"},
        {{"--map", "a.txt", "b.txt"}, "a map file and --map cannot both be given"},
        {{"--help", "1"}, "--help goes alone"},
        {{"--map", "a.txt", "--version"}, "--version goes alone"},
        {{"--render"}, "--render needs a value"},
        {{"--map", ""}, "--map needs a value"},
        {{"--render", "a.png", "--frames", "0"}, "--frames wants a whole number from 1 to 1000000 (given '0')"},
        {{"--render", "a.png", "--frames", "2x"}, "(given '2x')"},
        {{"--render", "a.png", "--size", "640"}, "--size wants WxH, each from 1 to 16384 (given '640')"},
        {{"--render", "a.png", "--size", "640x480x"}, "(given '640x480x')"},
        {{"--render", "a.png", "--size", "0x480"}, "(given '0x480')"},
        {{"--render", "a.png", "--camera", "1,2,3"}, "--camera wants five numbers X,Y,Z,ROTX,ROTY (given '1,2,3')"},
        {{"--render", "a.png", "--camera", "1,2,3,4,5,6"}, "(given '1,2,3,4,5,6')"},
        {{"--render", "a.png", "--camera", "1,2,x,4,5"}, "(given '1,2,x,4,5')"},
        {{"--render", "a.png", "--render", "b.png"}, "--render given twice"},
        {{"--frames", "3"}, "--frames goes with --render only"},
        {{"--size", "320x240"}, "--size goes with --render only"},
        {{"--pointer", "1,2"}, "--pointer goes with --render only"},
        {{"--render", "a.png", "--pointer", "1"}, "--pointer wants two numbers X,Y (given '1')"},
        {{"--render", "a.png", "--pointer", "1,2,3"}, "(given '1,2,3')"},
        {{"--map", std::string(300, 'm')}, "--map: the name is longer than the map dialog's 255 bytes"},
    };
    ScratchDir dir;
    for (const auto &c : cases) {
        std::string joined;
        // Each argument is cut to 20 characters, so the 300-letter map name does not flood the
        // trace.
        for (const auto &a : c.args)
            joined += a.substr(0, 20) + " ";
        SCOPED_TRACE(joined);
        ProcessResult r = RunMapforge(dir.Path, c.args, 20000);
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_EQ(r.Err.rfind("mapforge: ", 0), 0u) << r.Err;
        // Joining why to the newline and the usage proves that the message ends there and that the
        // usage follows at once.
        EXPECT_NE(r.Err.find(c.why + "\nusage: mapforge"), std::string::npos) << r.Err;
    }
}

// Without a display neither the window nor a picture can be had: a failure, whichever.
TEST(ViewCommandLine, WithoutADisplayItSaysSoAndExits1) {
    const std::vector<std::vector<std::string>> cases = {{"--render", "out.png"}, {}};
    for (const auto &args : cases) {
        SCOPED_TRACE(args.empty() ? "window" : "render");
        // A new folder for each case, so the check for out.png cannot be upset by an earlier run.
        ScratchDir dir;
        // The final true, which the other tests leave out, is what takes the display away.
        ProcessResult r = RunMapforge(dir.Path, args, 20000, true);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_NE(r.Err.find("no display"), std::string::npos) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}
