// mapforge's command line, as a user meets it: the help, bad arguments and a missing display.
#include "view_process.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ViewCommandLine, HelpPrintsTheUsageAndExits0) {
    ScratchDir dir;
    ProcessResult r = RunMapforge(dir.Path, {"--help"}, 20000);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("usage: mapforge", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("--render OUT.png"), std::string::npos) << r.Out;
}

TEST(ViewCommandLine, BadArgumentsPrintTheUsageAndExit2) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", "1"},
        {"--help", "1"},
        {"--map", "a.txt", "--help"},
        {"--render"},
        {"--render", "a.png", "--frames", "0"},
        {"--render", "a.png", "--frames", "2x"},
        {"--render", "a.png", "--size", "640"},
        {"--render", "a.png", "--size", "640x480x"},
        {"--render", "a.png", "--size", "0x480"},
        {"--render", "a.png", "--camera", "1,2,3"},
        {"--render", "a.png", "--camera", "1,2,3,4,5,6"},
        {"--render", "a.png", "--camera", "1,2,x,4,5"},
        {"--render", "a.png", "--render", "b.png"},
        {"--frames", "3"},
        {"--size", "320x240"},
        {"--map", std::string(300, 'm')},
    };
    ScratchDir dir;
    for (const auto &args : cases) {
        std::string joined;
        for (const auto &a : args)
            joined += a.substr(0, 20) + " ";
        SCOPED_TRACE(joined);
        ProcessResult r = RunMapforge(dir.Path, args, 20000);
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_NE(r.Err.find("usage: mapforge"), std::string::npos) << r.Err;
    }
}

TEST(ViewCommandLine, RenderWithoutADisplaySaysSoAndExits1) {
    ScratchDir dir;
    ProcessResult r = RunMapforge(dir.Path, {"--render", "out.png"}, 20000, true);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("no display"), std::string::npos) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}
