// The file prompts without a display (questions unanswered) and the command
// texts: the form chosen by the companion programs present, and paths that
// reach the started program as one literal argument through the shell.
#include "widgets/file_prompts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/set_variable.h"
#include "config/variables.h"
#include "core/globals.h"
#include "harness/process.h"

namespace {

// Builds edit and properties commands for a plain file, a folder and a desktop entry, then
// compares their text or runs them through the shell against stub programs. Which form is built
// depends on global flags and on gProgramFinder; the tests set both, with FakeFinder knowing only
// the names in gFound, so the programs installed on the machine do not matter. The fixture
// restores the flags and the finder after each test. The prompts run with a null display, where a
// question gets no answer.
const char* gFound[4];
bool FakeFinder(const char* name) {
    for (const char* f : gFound)
        if (f && std::string(f) == name) return true;
    return false;
}

class FilePromptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: TearDown puts the flags back by index.
        saved = {gHaveDtEdit, gHaveProps, gHaveXdgOpen};
        savedFinder = gProgramFinder;
        gProgramFinder = FakeFinder;
        for (auto& f : gFound) f = nullptr;
        // The text is placed directly before the editor's name, so it has to end with the blank.
        SetOwnedText(&TerminalExecCmd, "xterm -e ");
        gDisplay = nullptr;
        harness::WriteFile(tmp / "plain.txt", "x");
        mkdir((tmp / "folder").c_str(), 0700);
        harness::WriteFile(tmp / "x.desktop", "[Desktop Entry]\n");
        harness::WriteFile(tmp / ".desktop", "");
    }
    void TearDown() override {
        gHaveDtEdit = saved[0];
        gHaveProps = saved[1];
        gHaveXdgOpen = saved[2];
        gProgramFinder = savedFinder;
    }
    void Flags(bool dtEdit, bool props, bool xdgOpen) {
        gHaveDtEdit = dtEdit;
        gHaveProps = props;
        gHaveXdgOpen = xdgOpen;
    }
    std::vector<bool> saved;
    ProgramFinder savedFinder = nullptr;
    harness::TempDir tmp;
    const Rect rect{10, 20, 300, 200};
};

TEST_F(FilePromptsTest, CommandFormsFollowTheProgramsPresent) {
    const std::string plain = tmp / "plain.txt";
    const std::string folder = tmp / "folder";
    const std::string entry = tmp / "x.desktop";
    const std::string q = "'" + plain + "'";
    struct Case {
        bool dtEdit, props, xdgOpen;
        const char* found;
        std::string edit, plainProps, folderProps, entryProps;
    };
    // A Rect lists the position first, but the geometry text puts the size first: {10, 20, 300,
    // 200} becomes 300x200+10+20.
    const std::string G = "-geometry 300x200+10+20";
    // Where several programs are present, ved-ururo wins for properties and vir-udozuv for
    // editing. Without ved-ururo or xdg-prop, files and folders get an xmessage report. A desktop
    // entry opens in the editor whenever ved-ururo is absent, even if xdg-prop is found. The last
    // row shows that xdg-edit counts only while the xdg-open flag is set.
    const std::vector<Case> cases = {
        {true, true, true, nullptr, "vir-udozuv " + G + " -n --filePath " + q,
         "ved-ururo --show " + G + " " + q, "ved-ururo --show " + G + " '" + folder + "'",
         "ved-ururo --show " + G + " '" + entry + "'"},
        {true, false, false, nullptr, "vir-udozuv " + G + " -n --filePath " + q,
         "xmessage " + G + " \"$(file " + q + ";ls -al " + q + ")\"",
         "xmessage " + G + " \"$(file '" + folder + "';du -s '" + folder + "';ls -a -l -d '" +
             folder + "')\"",
         "vir-udozuv " + G + " --filePath '" + entry + "'"},
        // xdg-open without xdg-edit and xdg-prop: the next forms.
        {false, false, true, nullptr, "xterm -e vi " + q,
         "xmessage " + G + " \"$(file " + q + ";ls -al " + q + ")\"",
         "xmessage " + G + " \"$(file '" + folder + "';du -s '" + folder + "';ls -a -l -d '" +
             folder + "')\"",
         "xterm -e vi '" + entry + "'"},
        {false, false, true, "xdg-edit", "xdg-edit " + q,
         "xmessage " + G + " \"$(file " + q + ";ls -al " + q + ")\"",
         "xmessage " + G + " \"$(file '" + folder + "';du -s '" + folder + "';ls -a -l -d '" +
             folder + "')\"",
         "xdg-edit '" + entry + "'"},
        {false, false, true, "xdg-prop", "xterm -e vi " + q, "xdg-prop " + q,
         "xdg-prop '" + folder + "'", "xterm -e vi '" + entry + "'"},
        {false, false, false, "xdg-edit", "xterm -e vi " + q,
         "xmessage " + G + " \"$(file " + q + ";ls -al " + q + ")\"",
         "xmessage " + G + " \"$(file '" + folder + "';du -s '" + folder + "';ls -a -l -d '" +
             folder + "')\"",
         "xterm -e vi '" + entry + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dtEdit) + std::to_string(c.props) +
                     std::to_string(c.xdgOpen) + (c.found ? c.found : ""));
        Flags(c.dtEdit, c.props, c.xdgOpen);
        gFound[0] = c.found;
        // The extra option "-n" appears only in the vir-udozuv form; the vi and xdg-edit forms
        // leave it out.
        EXPECT_EQ(MakeEditCommand(plain.c_str(), rect, "-n"), c.edit);
        EXPECT_EQ(MakePropertiesCommand(plain.c_str(), rect), c.plainProps);
        EXPECT_EQ(MakePropertiesCommand(folder.c_str(), rect), c.folderProps);
        EXPECT_EQ(MakePropertiesCommand(entry.c_str(), rect), c.entryProps);
    }
}

TEST_F(FilePromptsTest, DesktopSuffixAloneIsAPlainFileAndMissingPathsHaveNoCommand) {
    Flags(false, false, false);
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    // rfind with position 0 can match only at the start, so this tests the prefix. A name that is
    // nothing but the suffix gets the report for plain files, whereas "x.desktop" is opened for
    // editing.
    EXPECT_EQ(MakePropertiesCommand(".desktop", rect).rfind("xmessage ", 0), 0u);
    EXPECT_EQ(MakePropertiesCommand("x.desktop", rect), "xterm -e vi 'x.desktop'");
    // A path that does not exist gives an empty text, so callers must check for that before
    // running it.
    EXPECT_EQ(MakePropertiesCommand((tmp / "missing").c_str(), rect), "");
    EXPECT_EQ(MakePropertiesCommand("", rect), "");
}

// Paths with quotes, a command substitution, a backquote and a newline
// reach stub programs as one argument, and nothing in them runs.
TEST_F(FilePromptsTest, HostilePathsReachTheProgramAsOneArgument) {
    const std::string bin = tmp / "bin";
    mkdir(bin.c_str(), 0700);
    const std::string record = tmp / "args";
    for (const char* name : {"vi", "xmessage", "xdg-open"}) {
        const std::string path = bin + "/" + name;
        // The stub writes the number of its arguments and then each one ended by a zero byte,
        // since a newline may be part of a name and could not mark its end.
        harness::WriteFile(path,
                           "#!/bin/sh\n{ echo \"n=$#\"; for a; do printf '%s\\0' \"$a\"; "
                           "done; } > '" +
                               record + "'\n");
        chmod(path.c_str(), 0755);
    }
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // The stubs come first in PATH and so replace the real programs, while file, ls and the tools
    // of the shell are still found behind them.
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    SetOwnedText(&TerminalExecCmd, "");
    // The names try to run "touch pwned" with a relative path, so the current folder has to be tmp
    // for the check below to look in the right place.
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    const std::vector<std::string> names = {"it's",          "say \"hi\"", "$(touch pwned)",
                                            "`touch pwned`", "two\nlines", "a;touch pwned"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = tmp / name;
        ASSERT_TRUE(harness::WriteFile(path, "x"));
        for (int form = 0; form < 2; ++form) {
            Flags(false, false, false);
            std::string cmd = form == 0 ? MakeEditCommand(path.c_str(), rect, nullptr)
                                        : MakePropertiesCommand(path.c_str(), rect);
            // Without this a command that never reached its stub would pass on the report of the
            // round before.
            unlink(record.c_str());
            const int status = std::system(cmd.c_str());
            ASSERT_TRUE(WIFEXITED(status)) << cmd;
            const std::string out = harness::ReadFile(record);
            if (form == 0) {
                // For a path /tmp/t/it's the report must be exactly "n=1", a newline, that path
                // and a zero byte.
                EXPECT_EQ(out, "n=1\n" + path + std::string(1, '\0')) << cmd;
            } else {
                // xmessage -geometry G and the one text: file's and ls's report.
                EXPECT_EQ(out.rfind("n=3\n-geometry", 0), 0u) << out;
                EXPECT_NE(out.find(path), std::string::npos) << out;
            }
            EXPECT_NE(access((tmp / "pwned").c_str(), F_OK), 0) << cmd;
        }
        unlink(path.c_str());
    }
    // PATH belongs to the whole process, so later tests would otherwise look for programs in the
    // stub folder.
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(FilePromptsTest, PromptsWithoutAnAnswer) {
    const std::string missing = tmp / "missing";
    const std::string plain = tmp / "plain.txt";
    // Nothing to ask about.
    EXPECT_TRUE(ConfirmOverwrite(missing.c_str()));
    // The last argument tells whether the path is expected to exist: with false a missing file
    // passes and a present one does not, with true it is the other way round. An empty path passes
    // even when existence is expected.
    EXPECT_TRUE(CheckFileAccess(missing.c_str(), false, true, nullptr, false));
    EXPECT_FALSE(CheckFileAccess(plain.c_str(), false, true, nullptr, false));
    EXPECT_TRUE(CheckFileAccess("", false, true, nullptr, true));
    EXPECT_TRUE(CheckFileAccess(plain.c_str(), true, true, nullptr, true));
    EXPECT_FALSE(CheckFileAccess(missing.c_str(), false, true, "no %s", true));
    // A dangling link exists only when it is not followed.
    const std::string link = tmp / "dangling";
    ASSERT_EQ(symlink(missing.c_str(), link.c_str()), 0);
    // The second argument decides whether the link itself is examined (true) or what it points to
    // (false), and here the target is missing.
    EXPECT_TRUE(CheckFileAccess(link.c_str(), true, false, nullptr, true));
    EXPECT_FALSE(CheckFileAccess(link.c_str(), false, false, nullptr, true));
    // An unanswered question neither overwrites nor deletes.
    EXPECT_FALSE(ConfirmOverwrite(plain.c_str()));
    EXPECT_FALSE(ConfirmDelete(true));
    EXPECT_FALSE(ConfirmDelete(false));
    // The file already lies in the target folder, and the move is allowed without needing an
    // answer.
    EXPECT_TRUE(IsMoveAllowed(plain.c_str(), tmp.path().c_str(), 0));
}

}  // namespace
