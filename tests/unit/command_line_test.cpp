// The option tables of the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/globals.h"

namespace {

// Runs ParseArguments on a copy of the words (program name first).
void Parse(std::vector<std::string> words) {
    ResetCommandLineOptions();
    static std::vector<std::string> keep;
    keep = std::move(words);
    static std::vector<char*> argv;
    argv.clear();
    for (auto& w : keep) argv.push_back(w.data());
    argv.push_back(nullptr);
    ParseArguments(static_cast<int>(keep.size()), argv.data());
}

std::string Str(const char* s) { return s ? s : "<null>"; }

TEST(CommandLine, ValueAndFlagOptions) {
    Parse({"dar-od", "-d", ":5", "-f", "my.rc", "-q", "-n", "-r", "-s", "-c", "2", "-i", "abc"});
    EXPECT_EQ(Str(gDisplayName), ":5");
    EXPECT_EQ(Str(gRcFileName), "my.rc");
    EXPECT_TRUE(gQuitOnLastWin);
    EXPECT_TRUE(gNoParse);
    EXPECT_TRUE(gRestarted);
    EXPECT_TRUE(gSynchronize);
    EXPECT_EQ(gFailureCount, 2);
    EXPECT_EQ(Str(gClientIdOption), "abc");

    Parse({"dar-od", "--display", ":7", "--rcfile", "x", "--quitOnLastWin", "--noparse",
           "--restart", "--restore", "--synch"});
    EXPECT_EQ(Str(gDisplayName), ":7");
    EXPECT_EQ(Str(gRcFileName), "x");
    EXPECT_TRUE(gQuitOnLastWin && gNoParse && gRestarted && gRestoreOption && gSynchronize);
}

TEST(CommandLine, ClientIdWithoutRegardToCase) {
    for (const char* opt : {"--clientId", "--clientid", "--CLIENTID", "-clientId", "-CLIENTid"}) {
        Parse({"dar-od", opt, "id-1"});
        EXPECT_EQ(Str(gClientIdOption), "id-1") << opt;
    }
}

TEST(CommandLine, ExecTakesTheRestOfTheLineAsShellWords) {
    Parse({"dar-od", "--exec", "viewer", "a?b:c/d"});
    EXPECT_EQ(Str(gExecProgram), "viewer 'a?b:c/d'");
    EXPECT_EQ(gExecOnlyProgram, nullptr);

    Parse({"dar-od", "-r", "-c", "2", "--execOnly", "two words", "arg"});
    EXPECT_TRUE(gRestarted);
    EXPECT_EQ(gFailureCount, 2);
    EXPECT_EQ(Str(gExecOnlyProgram), "'two words' arg");

    // '$', backquote and '"' stay plain text; a quote inside is closed,
    // escaped and reopened.
    Parse({"dar-od", "--exec", "echo", "$HOME`id`\"x\"", "it's"});
    EXPECT_EQ(Str(gExecProgram), "echo '$HOME`id`\"x\"' 'it'\\''s'");

    // An argument that begins with a quote is the caller's own quoting.
    Parse({"dar-od", "--exec", "prog", "\"a b\""});
    EXPECT_EQ(Str(gExecProgram), "prog \"a b\"");

    // Options after the marker belong to the program.
    Parse({"dar-od", "--exec", "xterm", "-e", "top"});
    EXPECT_EQ(Str(gExecProgram), "xterm '-e' top");
    EXPECT_FALSE(gRestarted);

    // The short form takes one argument only.
    Parse({"dar-od", "-e", "prog"});
    EXPECT_EQ(Str(gExecProgram), "prog");
}

TEST(CommandLineDeathTest, UsageAndInformationalOptionsExitZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::vector<std::string>> cases = {
        {"dar-od", "--exec"},  // marker as the last argument
        {"dar-od", "-d"},      // value option given last
        {"dar-od", "-c"},      {"dar-od", "--display"}, {"dar-od", "-q", "--rcfile"},
        {"dar-od", "--help"},  {"dar-od", "--version"}, {"dar-od", "-v"},
        {"dar-od", "--bogus"},  // unrecognised long option
        {"dar-od", "-x"},       // unrecognised short option
        {"dar-od", "plain"},    // not an option at all
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& w : c) label += w + " ";
        EXPECT_EXIT(Parse(c), ::testing::ExitedWithCode(0), "") << label;
    }
}

}  // namespace
