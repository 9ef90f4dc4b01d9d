// The launchers of the first-start program for the programs a machine has:
// folders open in the file manager, else in mc or a terminal started in the
// folder; what cannot run is not written; the folders of awkward names reach
// the launchers as they are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/process.h"
#include "zorcore/desktop_entry.h"

namespace {

using harness::ReadFile;
using harness::WriteFile;

// Each test makes a temporary folder with a private bin of linked tools and stub programs, runs
// the first-start shell script as a process of its own with that bin as PATH, and parses the
// .desktop files it leaves below the home. RunWith does the setup and the run and returns the
// folders to look in; Read turns one launcher file into plain values. The folders lie inside the
// caller's TempDir, which therefore has to live until the last launcher is read.
const char* const kTools[] = {"sh", "sed", "mktemp", "mv", "cat", "chmod", "mkdir", "rm", "cp"};

// lstat looks at the name itself, so a symlink counts as present even when its target is gone.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// These are only paths: page may name a folder that the script did not make, as in the last test.
struct Folders {
    std::string home, page, toolbar;
};

// Runs the program with a search path that holds the basic tools and stubs
// of the named programs only.
Folders RunWith(const harness::TempDir& tmp, const std::string& homeName,
                const std::vector<std::string>& programs) {
    const std::string bin = tmp / "bin";
    mkdir(bin.c_str(), 0700);
    for (const char* t : kTools) {
        std::string from = std::string("/bin/") + t;
        // /bin is tried first because the place of a tool differs between systems; what is not
        // there is linked from /usr/bin without another check.
        if (!Exists(from)) from = std::string("/usr/bin/") + t;
        symlink(from.c_str(), (bin + "/" + t).c_str());
    }
    for (const std::string& p : programs) {
        // The stubs do nothing; only their presence on PATH and their execute bit count.
        WriteFile(bin + "/" + p, "#!/bin/sh\nexit 0\n");
        chmod((bin + "/" + p).c_str(), 0755);
    }
    Folders r{tmp / homeName, "", ""};
    mkdir(r.home.c_str(), 0700);
    // user-dirs.dirs is there: the XDG folders are not made again.
    mkdir((r.home + "/.config").c_str(), 0700);
    // $HOME stands in the file literally and the script has to expand it. "Docs" is not the usual
    // folder name, so a launcher path ending in /Docs shows that this file was read.
    WriteFile(r.home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    harness::RunResult result =
        harness::Run({std::string(DAROD_BUILD_DIR) + "/platform-bin/vez-ididi-zozur.sh"},
                     {{"HOME", r.home},
                      {"PATH", bin},
                      {"XDG_CONFIG_HOME", ""},
                      {"XDG_DATA_HOME", ""},
                      {"ZOR_SYSTEM_DIR", tmp / "system"}});
    EXPECT_EQ(result.code, 0) << result.err;
    // The comparison is exact, so a stray line from any tool on standard output fails each test
    // that calls RunWith.
    EXPECT_EQ(result.out, "continue\n");
    r.page = r.home + "/Desktops/Desktop1";
    r.toolbar = r.home + "/.zor/toolbar";
    return r;
}

struct Launcher {
    bool present;
    std::string exec, path;
    bool terminal;
};

// A missing file is no failure here: it gives empty strings and false, which the tables use as "no
// launcher". A file that is there but does not parse fails the test.
Launcher Read(const std::string& file) {
    if (!Exists(file)) return {false, "", "", false};
    ZorDesktopEntry e(file.c_str());
    EXPECT_TRUE(e.isValid()) << file;
    return {true, e.getExec(), e.getPath(), e.getTerminal()};
}

TEST(FirstStartLaunchers, FollowTheProgramsThatAreThere) {
    // For example, xterm, mc and nano give folder launchers that run mc in a terminal, a terminal
    // launcher with xterm and an editor launcher with nano in a terminal. Without a terminal
    // program, as in the xfe row, terminalExec is empty.
    struct Case {
        std::vector<std::string> programs;
        std::string folderExec;  // empty: no folder launchers
        bool folderInTerminal;
        std::string trashExec, terminalExec, editorExec;
        bool editorInTerminal;
    } cases[] = {
        {{}, "", false, "", "", "", false},
        {{"xterm"}, "xterm", false, "xterm", "xterm", "", false},
        {{"xterm", "vi"}, "xterm", false, "xterm", "xterm", "vi", true},
        {{"xterm", "mc", "nano"}, "mc", true, "mc", "xterm", "nano", true},
        {{"x-terminal-emulator", "xterm", "pcmanfm", "mousepad", "xedit"},
         "pcmanfm .",
         false,
         "pcmanfm trash:///",
         "x-terminal-emulator",
         "mousepad",
         false},
        {{"xfe", "xedit"}, "xfe .", false, "xfe .", "", "xedit", false},
    };
    for (const Case& c : cases) {
        std::string names;
        for (const std::string& p : c.programs) names += p + " ";
        SCOPED_TRACE(names);
        harness::TempDir tmp;
        const Folders r = RunWith(tmp, "home", c.programs);
        const Launcher home = Read(r.page + "/myhome.desktop"),
                       docs = Read(r.page + "/mydoc.desktop"),
                       trash = Read(r.page + "/mytrash.desktop"),
                       term = Read(r.page + "/terminal.desktop"),
                       editor = Read(r.page + "/text-editor.desktop");
        EXPECT_EQ(home.present, !c.folderExec.empty());
        EXPECT_EQ(home.exec, c.folderExec);
        EXPECT_EQ(home.terminal, c.folderInTerminal);
        // A launcher that was not written reads back with an empty path, so paths are compared
        // only when the folder launchers are expected.
        if (home.present) {
            EXPECT_EQ(home.path, r.home);
            EXPECT_EQ(docs.path, r.home + "/Docs");
            EXPECT_EQ(trash.path, r.home + "/.local/share/Trash/files");
        }
        EXPECT_EQ(trash.exec, c.trashExec);
        EXPECT_EQ(term.exec, c.terminalExec);
        EXPECT_EQ(editor.exec, c.editorExec);
        EXPECT_EQ(editor.terminal, c.editorInTerminal);
        // The quick-launch folder: show the desktop always, the others as on
        // the desktop.
        EXPECT_TRUE(Exists(r.toolbar + "/show-desktop.desktop"));
        EXPECT_EQ(Read(r.toolbar + "/home.desktop").exec, c.folderExec);
        EXPECT_EQ(Read(r.toolbar + "/terminal.desktop").exec, c.terminalExec);
        EXPECT_EQ(Read(r.toolbar + "/text-editor.desktop").exec, c.editorExec);
        // This holds for the row without programs too: the page folder is made even when it gets
        // no launcher.
        EXPECT_TRUE(Exists(r.page + "/.directory"));
    }
}

TEST(FirstStartLaunchers, AwkwardHomeNamesReachTheLaunchersAsTheyAre) {
    // The second name holds characters the shell would expand or split at. The third holds \s and
    // \n, which a desktop entry reads as a blank and a newline unless the backslashes are escaped.
    for (const std::string name : {"my home", "it's \"q\" $HOME;`x` *", "back\\slash\\n"}) {
        SCOPED_TRACE(name);
        harness::TempDir tmp;
        const Folders r = RunWith(tmp, name, {"xterm"});
        EXPECT_EQ(Read(r.page + "/myhome.desktop").path, r.home);
        EXPECT_EQ(Read(r.toolbar + "/home.desktop").path, r.home);
    }
}

TEST(FirstStartLaunchers, ASystemTemplateForPageOneKeepsTheDesktopEmpty) {
    harness::TempDir tmp;
    // mkdir makes one level at a time. The template folder stays empty, since its existence alone
    // is what the script has to notice.
    mkdir((tmp / "system").c_str(), 0700);
    mkdir((tmp / "system/Desktops").c_str(), 0700);
    mkdir((tmp / "system/Desktops/Desktop1").c_str(), 0700);
    const Folders r = RunWith(tmp, "home", {"xterm"});
    EXPECT_FALSE(Exists(r.page));
    EXPECT_TRUE(Exists(r.toolbar + "/terminal.desktop"));
}

}  // namespace
