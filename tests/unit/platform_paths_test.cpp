// Paths and command lines of the platform layer: name expansion, argument
// vectors, Exec field codes (checked through a real shell), links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness/process.h"
#include "zorcore.h"

namespace {

// Each test passes literal inputs to the path and command-line functions of zorcore.h and compares
// the answers with expected text or words. Results that come back as a new char array go through
// Take, which copies them, frees them with delete[] and turns null into a marker text, so one
// comparison covers success and failure. Expanded Exec lines go on through ShellWords, so the
// check is on the words a real shell receives and not on one style of quoting. The first test
// changes the process environment and resets the zor directories around its checks.
std::string Take(char* s) {
    std::string r = s ? s : "<null>";
    delete[] s;
    return r;
}

TEST(PlatformPaths, ExtractPathName) {
    setenv("HOME", "/home/tester", 1);
    setenv("ZOR_TEST_VAR", "/var/x", 1);
    unsetenv("ZOR_UNSET_VAR");
    ResetZorDirs();
    EXPECT_EQ(Take(ExtractPathName("~/rc/main")), "/home/tester/rc/main");
    EXPECT_EQ(Take(ExtractPathName("~")), "/home/tester");
    EXPECT_EQ(Take(ExtractPathName("$ZOR_TEST_VAR/a")), "/var/x/a");
    EXPECT_EQ(Take(ExtractPathName("${ZOR_TEST_VAR}b")), "/var/xb");
    EXPECT_EQ(Take(ExtractPathName("/abs/~x")), "/abs/~x");
    // An unset variable fails the whole expansion; replacing it with nothing would give /a, a
    // different absolute path.
    EXPECT_EQ(Take(ExtractPathName("$ZOR_UNSET_VAR/a")), "<null>");
    EXPECT_EQ(Take(ExtractPathName("")), "<null>");
    // The home of root differs between systems, so only the first character is checked; an
    // unexpanded name would start with a tilde.
    EXPECT_EQ(Take(ExtractPathName("~root/x")).substr(0, 1), "/");
    ResetZorDirs();
}

TEST(PlatformPaths, MakeArgVectorQuoting) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"prog a  b", {"prog", "a", "b"}},
        {"prog 'a b' \"c \\\"d\\\" $x\"", {"prog", "a b", "c \"d\" $x"}},
        {"prog a\\ b 'it'\\''s'", {"prog", "a b", "it's"}},
        {"  \tprog\t''  ", {"prog", ""}},
        {"prog x\"y z\"w", {"prog", "xy zw"}},
    };
    // Adjacent quoted and bare pieces join into one word: 'it', then \', then 's' give it's, and
    // x"y z"w gives xy zw. An empty pair of quotes still counts as a word.
    for (const auto& c : cases) {
        int argc = 0;
        const char* error = nullptr;
        char** argv = MakeArgVector(c.line, &argc, &error);
        ASSERT_NE(argv, nullptr) << c.line << ": " << (error ? error : "");
        std::vector<std::string> got(argv, argv + argc);
        EXPECT_EQ(got, c.words) << c.line;
        // The vector ends in a null pointer after the argc words, the form the exec calls expect.
        EXPECT_EQ(argv[argc], nullptr);
        FreeArgVector(argv);
    }
    for (const char* bad : {"prog 'open", "prog \"open", "   ", "x\\"}) {
        const char* error = nullptr;
        // Starts at a value other than 0, so the check below proves that a failed parse writes the
        // count.
        int argc = 5;
        EXPECT_EQ(MakeArgVector(bad, &argc, &error), nullptr) << bad;
        EXPECT_NE(error, nullptr) << bad;
        EXPECT_EQ(argc, 0);
    }
}

// Runs the expanded line through /bin/sh with printf and answers the words
// it got, one per line.
std::vector<std::string> ShellWords(const std::string& expanded, const std::string& cwd) {
    // The expanded text is pasted in unquoted so that the shell parses it. The -- keeps a first
    // word with a dash from being read as an option of set, and a for loop without a list walks
    // the words just set. cwd must not contain a single quote.
    std::string script =
        "cd '" + cwd + "' && set -- " + expanded + "; for a; do printf '%s\\n' \"$a\"; done";
    harness::RunResult r = harness::Run({"/bin/sh", "-c", script});
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> words;
    size_t start = 0;
    while (start < r.out.size()) {
        // printf ends each word with a newline, so an empty word still gives an entry, but a word
        // holding a newline would come out as two.
        size_t end = r.out.find('\n', start);
        words.push_back(r.out.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

TEST(PlatformPaths, ExecFieldCodesKeepHostileNamesOneWord) {
    harness::TempDir tmp;
    const std::string hostile = tmp / "$(touch x)'a `touch y` \"q\" b;c";
    List<char> files;
    files.InsertTail(ZorStrDup(hostile.c_str()));
    files.InsertTail(ZorStrDup("plain"));
    ZorExecArgs args;
    // args only borrows the list; the test frees it at the end, after the last expansion that uses
    // it.
    args.files = &files;
    args.icon = "ic'on";
    args.name = "My App";
    args.desktopFile = "/d/app.desktop";

    struct Case {
        const char* exec;
        std::vector<std::string> words;
    } cases[] = {
        {"prog %f", {"prog", hostile}},
        {"prog %F", {"prog", hostile, "plain"}},
        {"prog %U --", {"prog", hostile, "plain", "--"}},
        {"prog %i %c %k 100%%", {"prog", "--icon", "ic'on", "My App", "/d/app.desktop", "100%"}},
        {"prog \"in %f quotes\"", {"prog", "in " + hostile + " quotes"}},
        {"prog 'in %f single'", {"prog", "in " + hostile + " single"}},
        {"prog %d %n %x end", {"prog", "end"}},
    };
    // The shell runs inside the temporary directory, so a touch that escaped the quoting would
    // create x or y exactly where the stat calls below look.
    for (const auto& c : cases) {
        std::string expanded = Take(ExpandExecFormatString(c.exec, &args));
        EXPECT_EQ(ShellWords(expanded, tmp.path()), c.words) << c.exec << " -> " << expanded;
    }
    struct stat st;
    EXPECT_NE(stat((tmp / "x").c_str(), &st), 0) << "a file name ran a command";
    EXPECT_NE(stat((tmp / "y").c_str(), &st), 0) << "a file name ran a command";

    // Without values every code vanishes; a single file serves %F and %u too.
    EXPECT_EQ(Take(ExpandExecFormatString("soffice %U", nullptr)), "soffice ");
    ZorExecArgs one;
    one.file = "/a b";
    EXPECT_EQ(Take(ExpandExecFormatString("p %F %u", &one)), "p '/a b' '/a b'");
    EXPECT_EQ(Take(ExpandExecFormatString(nullptr, &one)), "<null>");
    FreeStringList(&files);
}

TEST(PlatformPaths, FindFileInPathAndLinks) {
    char full[4096];
    ASSERT_TRUE(FindFileInPATH("sh", full, sizeof full));
    EXPECT_EQ(access(full, X_OK), 0);
    EXPECT_FALSE(FindFileInPATH("no-such-program-zor", full, sizeof full));
    EXPECT_TRUE(FindFileInPATH("/bin/sh"));

    harness::TempDir tmp;
    mkdir((tmp / "Desktops").c_str(), 0700);
    mkdir((tmp / "Desktops/Desktop2").c_str(), 0700);
    ASSERT_TRUE(
        makeRelativeSymlink((tmp / "Desktops/Desktop2").c_str(), (tmp / "Desktop").c_str()));
    char target[4096];
    ssize_t n = readlink((tmp / "Desktop").c_str(), target, sizeof target - 1);
    ASSERT_GT(n, 0);
    // readlink writes no terminator; the size passed above leaves one byte free for it.
    target[n] = '\0';
    EXPECT_STREQ(target, "Desktops/Desktop2");
    char resolved[4096];
    ASSERT_TRUE(resolveSymLink((tmp / "Desktop").c_str(), resolved, sizeof resolved));
    // 17 is the length of the expected tail, 8 + 1 + 8; the part before it depends on the
    // temporary directory.
    EXPECT_EQ(std::string(resolved).substr(std::string(resolved).size() - 17), "Desktops/Desktop2");

    char numbered[4096];
    ASSERT_TRUE(MakeNewNumberedPath(tmp.path().c_str(), "shortcut", ".desktop", numbered,
                                    sizeof numbered, true));
    EXPECT_EQ(std::string(numbered), tmp / "shortcut1.desktop");
    // Nothing else is created between the two calls, so the answer shortcut2 shows that the first
    // one, passing true, took number 1 by itself.
    ASSERT_TRUE(MakeNewNumberedPath(tmp.path().c_str(), "shortcut", ".desktop", numbered,
                                    sizeof numbered, false));
    EXPECT_EQ(std::string(numbered), tmp / "shortcut2.desktop");

    EXPECT_EQ(getPPid(getpid()), getppid());
}

}  // namespace
