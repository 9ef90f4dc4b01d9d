// The argument vector and program of a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/exit_wm.h"
#include "core/restart.h"
#include "zorcore/dirs.h"

namespace {

using Args = std::vector<std::string>;

Args Rewrite(const Args& in, bool noParse, int count) {
    std::vector<const char*> argv;
    for (const std::string& a : in) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return BuildRestartArguments(static_cast<int>(in.size()), argv.data(), noParse, count);
}

TEST(RestartArgs, Rewriting) {
    struct Case {
        Args in;
        bool noParse;
        int count;
        Args out;
    } cases[] = {
        // The old restart marker and count go, the display stays.
        {{"dar-od", "-r", "-c", "2", "-d", ":1"},
         false,
         3,
         {"dar-od", "-d", ":1", "-r", "-c", "3"}},
        {{"dar-od"}, false, 0, {"dar-od", "-r"}},
        {{"dar-od"}, false, 1, {"dar-od", "-r", "-c", "1"}},
        {{"/usr/bin/dar-od", "-f", "rc"}, true, 2, {"/usr/bin/dar-od", "-f", "rc", "-r", "-n"}},
        // A display option followed by another option loses both.
        {{"dar-od", "-d", "-q"}, false, 0, {"dar-od", "-r"}},
        {{"dar-od", "-display", "-x", "-q"}, false, 0, {"dar-od", "-q", "-r"}},
        {{"dar-od", "-display", ":2"}, false, 0, {"dar-od", "-display", ":2", "-r"}},
        // A trailing -c without its value is dropped.
        {{"dar-od", "-c"}, false, 0, {"dar-od", "-r"}},
        {{"dar-od", "-r", "-r"}, false, 0, {"dar-od", "-r"}},
        // The words after the exec marker are the program's: the restart's
        // options go before the marker, the program's own "-r" and "-c" stay.
        {{"dar-od", "-q", "--exec", "prog", "-r", "-c", "x"},
         false,
         2,
         {"dar-od", "-q", "-r", "-c", "2", "--exec", "prog", "-r", "-c", "x"}},
        {{"dar-od", "-r", "-c", "1", "--execOnly", "prog"},
         true,
         0,
         {"dar-od", "-r", "-n", "--execOnly", "prog"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rewrite(c.in, c.noParse, c.count), c.out);
}

// The lock goes with the restart only while it holds: an old "--locked" is
// never copied, the current state adds it after the restart's own options.
TEST(RestartArgs, LockedStateDecidesTheLockOption) {
    struct Case {
        Args in;
        bool locked;
        Args out;
    } cases[] = {
        {{"dar-od"}, true, {"dar-od", "-r", "-c", "1", "--locked"}},
        {{"dar-od", "-r", "-c", "1", "--locked"}, false, {"dar-od", "-r", "-c", "1"}},
        {{"dar-od", "--locked", "-q", "--locked"},
         true,
         {"dar-od", "-q", "-r", "-c", "1", "--locked"}},
        {{"dar-od", "--exec", "prog", "--locked"},
         false,
         {"dar-od", "-r", "-c", "1", "--exec", "prog", "--locked"}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv;
        for (const std::string& a : c.in) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        EXPECT_EQ(
            BuildRestartArguments(static_cast<int>(c.in.size()), argv.data(), false, 1, c.locked),
            c.out);
    }
}

TEST(RestartArgs, AtMostSixteenArgumentsAreCopied) {
    Args in = {"dar-od"};
    for (int i = 0; i < 30; ++i) in.push_back("-q");
    Args out = Rewrite(in, false, 2);
    ASSERT_EQ(out.size(), 16u + 3u);
    EXPECT_EQ(out[15], "-q");
    EXPECT_EQ(out[16], "-r");
    EXPECT_EQ(out[17], "-c");
    EXPECT_EQ(out[18], "2");
}

TEST(RestartArgs, ProgramName) {
    bool replaced = true;
    EXPECT_EQ(RestartProgram("/usr/bin/dar-od", &replaced), "/usr/bin/dar-od");
    EXPECT_FALSE(replaced);
    EXPECT_EQ(RestartProgram("dar-od-session", &replaced), "dar-od-session");
    EXPECT_FALSE(replaced);
    EXPECT_EQ(RestartProgram("/etc/alternatives/x-session-manager", &replaced),
              "/etc/alternatives/x-session-manager");
    EXPECT_FALSE(replaced);
    EXPECT_EQ(RestartProgram("/opt/x/start-wm", &replaced),
              std::string(GetZorBinDir()) + "/dar-od");
    EXPECT_TRUE(replaced);
}

TEST(RestartArgs, LogLine) {
    EXPECT_EQ(RestartLogLine("dar-od", {"dar-od", "-d", ":1", "-r"}),
              "restart \"dar-od  -d  :1  -r \"\n");
}

TEST(ExitCommands, KillAtExitTakesThePidOnce) {
    EXPECT_EQ(KillAtExitCommandFor("kill -9 %d", 4321), "kill -9 4321");
    EXPECT_EQ(KillAtExitCommandFor("echo %d %d %s", 7), "echo 7 %d %s");
    EXPECT_EQ(KillAtExitCommandFor("true", 7), "true");
}

}  // namespace
