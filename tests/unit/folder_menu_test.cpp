// One folder of desktop entries, plain files and sub-folders read into an
// item list: names, labels, icons, commands, sub-folders and orders.
#include "config/folder_menu.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "harness/folder_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Lists made by Load stay alive until TearDown, so items found in an earlier list remain usable
// after the folder has been changed and loaded again.
class FolderMenu : public harness::FolderFixture {
protected:
    std::string dir() const { return home + "/menu"; }
    // Reads the folder as it is at the moment of the call, so files put there later need another
    // Load. A list passed as folders is filled for the caller, who frees it with FreeStringList.
    MenuItem* Load(bool submenus = false, List<char>* folders = nullptr) {
        MenuItem* list = LoadMenuFromFolder(dir().c_str(), submenus, 16, nullptr, folders);
        lists.push_back(list);
        return list;
    }
    // The lists are freed before the base class takes down what it set up. A list loaded without
    // Load must be pushed to lists by the test to be freed here.
    void TearDown() override {
        for (MenuItem* l : lists) PruneMenuItems(l, MI_STATIC);
        FolderFixture::TearDown();
    }
    std::vector<MenuItem*> lists;
};

// Only the last suffix makes an entry: x.desktop.desktop is read, x.desktop.orig is left out with
// a message, and the two rc files do not appear as items.
TEST_F(FolderMenu, WhichNamesAreRead) {
    Put(dir() + "/a.desktop", App("A", "a"));
    Put(dir() + "/x.desktop.orig", App("Orig", "orig"));
    Put(dir() + "/x.desktop.desktop", App("Double", "double"));
    Put(dir() + "/.foo.desktop", App("Hidden", "hidden"));
    Put(dir() + "/my.desktoprc", "Key=1\n");
    Put(dir() + "/menu.startmenurc", "Key=1\n");
    testing::internal::CaptureStderr();
    MenuItem* list = Load();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Names(list), (Strings{"A", "Double"}));
    EXPECT_NE(err.find("All *.desktop.* ingnored and x.desktop.orig also"), std::string::npos);

    // The same folder is read again with hidden names allowed, which adds just .foo.desktop.
    gShowHidden = true;
    EXPECT_EQ(Names(Load()), (Strings{"A", "Double", "Hidden"}));
}

// Twelve entries are written and seven are listed. NoDisplay, OnlyShowIn for another desktop, a
// TryExec program that is not found, and the types Directory and MimeType each keep an entry out.
TEST_F(FolderMenu, LabelsIconsAndKinds) {
    Put(dir() + "/plain.desktop", App("Plain", "plain"));
    Put(dir() + "/icon.desktop", App("WithIcon", "w", "Icon=my-icon\n"));
    Put(dir() + "/web.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org/\n");
    Put(dir() + "/bad.desktop", App("Bad\xff\xfe name", "bad"));
    Put(dir() + "/sep.desktop", App("Sep", "ZORWM_SEPARATOR"));
    Put(dir() + "/exit.desktop", App("Leave", "ZORWM_EXIT"));
    Put(dir() + "/nodisplay.desktop", App("NoShow", "n", "NoDisplay=true\n"));
    Put(dir() + "/gnome.desktop", App("Gnome", "g", "OnlyShowIn=GNOME;\n"));
    Put(dir() + "/tryexec.desktop", App("Missing", "m", "TryExec=no-such-program-here\n"));
    Put(dir() + "/dir.desktop", "[Desktop Entry]\nType=Directory\nName=Dir\n");
    Put(dir() + "/mime.desktop", "[Desktop Entry]\nType=MimeType\nName=Mime\n");
    Put(dir() + "/workdir.desktop", App("Work", "w", "Path=~/work\n"));
    MenuItem* list = Load();
    // The two bad bytes in the name become two replacement characters, and the list comes out by
    // label, not in the order of writing.
    EXPECT_EQ(Names(list), (Strings{"Bad\xEF\xBF\xBD\xEF\xBF\xBD name", "Leave", "Plain", "Sep",
                                    "Web", "WithIcon", "Work"}));
    // An icon named by the entry comes with an empty context, a default icon with the context it
    // is looked up in. The two ZORWM_ commands turn the function from 93 into 91 and 2, while
    // their icon stays the default of an application.
    struct Case {
        const char* name;
        const char* icon;
        const char* context;
        unsigned function;
    } cases[] = {
        {"Plain", "system-run", "Actions", 93},
        {"WithIcon", "my-icon", "", 93},
        {"Web", "internet-web-browser", "Applications", 93},
        {"Sep", "system-run", "Actions", 91},
        {"Leave", "system-run", "Actions", 2},
    };
    for (const Case& c : cases) {
        const MenuItem* m = Find(list, c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_STREQ(m->icon, c.icon) << c.name;
        EXPECT_STREQ(m->iconContext, c.context) << c.name;
        EXPECT_EQ(m->function, c.function) << c.name;
        EXPECT_EQ(m->flags, MI_BUILT) << c.name;
        EXPECT_NE(std::string(m->desktopFile).find(dir() + "/"), std::string::npos) << c.name;
    }
    // A Link has no command: the entry itself is opened.
    EXPECT_EQ(std::string(Find(list, "Web")->exec), "xdg-open " + Quoted(dir() + "/web.desktop"));
    // The ~ in Path is expanded to the home folder while loading, so workDir holds a full path.
    EXPECT_EQ(std::string(Find(list, "Work")->workDir), home + "/work");
}

// With Terminal=true the command is put behind xterm -e. Most programs here also get -hold, which
// keeps the window open after the program ends; mc and ssh do without it, also when given by full
// path. A command that starts a terminal itself is left alone, or two would open.
TEST_F(FolderMenu, TerminalCommands) {
    struct Case {
        const char* exec;
        const char* command;
    } cases[] = {
        {"mc", "xterm -e mc"},
        {"/usr/bin/ssh", "xterm -e /usr/bin/ssh"},
        {"htop", "xterm -hold -e htop"},
        {"htop -d 5", "xterm -hold -e htop -d 5"},
        {"xterm -e top", "xterm -e top"},
        {"did-azir -e top", "did-azir -e top"},
        // The terminal's shell gets the entry's command line as written.
        {"echo a; echo \"$HOME\" `id` a\\\\b",
         "xterm -hold -e \"echo a; echo \\\"\\$HOME\\\" \\`id\\` a\\\\b\""},
    };
    // The counter links a case to its entry: case 1 is t1.desktop with the label T1. The second
    // loop starts again from 0 and must run in the same order. In the last case the double quotes,
    // the dollar sign and the backquotes each gain a backslash, since the whole line is put in
    // double quotes.
    int i = 0;
    for (const Case& c : cases) {
        ++i;
        Put(dir() + "/t" + std::to_string(i) + ".desktop",
            App("T" + std::to_string(i), c.exec, "Terminal=true\n"));
    }
    MenuItem* list = Load();
    i = 0;
    for (const Case& c : cases) {
        const MenuItem* m = Find(list, "T" + std::to_string(++i));
        ASSERT_NE(m, nullptr) << c.exec;
        EXPECT_EQ(std::string(m->exec), c.command) << c.exec;
    }
    // Field codes and shell characters of a plain entry stay as written.
    Put(dir() + "/codes.desktop", App("Codes", "viewer %f --title=\"$(x)\" | tee; `y`"));
    // A fresh Load is needed, as the first list was read before codes.desktop was written.
    EXPECT_STREQ(Find(Load(), "Codes")->exec, "viewer %f --title=\"$(x)\" | tee; `y`");
}

// The two scripts have the same text and differ only in their mode: 0755 is run in a terminal,
// 0644 is opened like a document. The length of 4 keeps the NUL in the binary content, where a C
// string would stop after two bytes.
TEST_F(FolderMenu, PlainFilesByTypeAndExecuteBit) {
    Put(dir() + "/run.sh", "#!/bin/sh\necho hi\n", 0755);
    Put(dir() + "/read.sh", "#!/bin/sh\necho hi\n", 0644);
    Put(dir() + "/tool", std::string("\x01\x02\x00\x03", 4), 0755);
    Put(dir() + "/notes.txt", "some text\n");
    Put(dir() + "/blob.bin", std::string("\x01\x02\x00\x03", 4));
    // The type's assigned application, from mimeapps.list.
    Put(tmp / "share/applications/editor.desktop",
        App("Editor", "editor --new %f", "MimeType=text/plain;\n"));
    // Ties text/plain to the editor entry, so notes.txt gets that entry's command with its quoted
    // path in the place of %f, and not xdg-open.
    Put(home + "/.config/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop;\n");
    MenuItem* list = Load();
    struct Case {
        const char* name;
        std::string exec;
        const char* icon;
    } cases[] = {
        {"run.sh", "xterm -hold -e " + Quoted(dir() + "/run.sh"), "application-x-shellscript"},
        {"tool", "xterm -hold -e " + Quoted(dir() + "/tool"), "system-run"},
        {"notes.txt", "editor --new " + Quoted(dir() + "/notes.txt"), nullptr},
        {"read.sh", "xdg-open " + Quoted(dir() + "/read.sh"), nullptr},
        {"blob.bin", "xdg-open " + Quoted(dir() + "/blob.bin"), "unknown"},
    };
    for (const Case& c : cases) {
        const MenuItem* m = Find(list, c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(std::string(m->exec), c.exec) << c.name;
        // A null icon in the table means that the name is not fixed by this test; the item must
        // still have some icon that is not empty.
        if (c.icon) {
            EXPECT_STREQ(m->icon, c.icon) << c.name;
        }
        EXPECT_TRUE(m->icon && *m->icon) << c.name;
    }
    // Without xdg-open the file opens in vi in its folder; with the opener
    // that one is asked.
    gHaveXdgOpen = false;
    EXPECT_EQ(std::string(Find(Load(), "blob.bin")->exec),
              "cd " + Quoted(dir()) + ";xterm -e vi " + Quoted(dir() + "/blob.bin"));
    // notes.txt still has its assigned editor, yet the opener's command is expected, so gHaveOpen
    // goes before the assignment. gHaveXdgOpen is still false at this point.
    gHaveOpen = true;
    EXPECT_EQ(std::string(Find(Load(), "notes.txt")->exec),
              "voz-araz --exec " + Quoted(dir() + "/notes.txt"));
}

TEST_F(FolderMenu, SubFoldersWithAndWithoutSubmenus) {
    // The .directory file supplies the label and the icon of its folder. The folder plain has none
    // and falls back to its own name and the icon "folder".
    Put(dir() + "/games/.directory",
        "[Desktop Entry]\nType=Directory\nName=Games\nIcon=applications-games\n");
    Put(dir() + "/games/chess.desktop", App("Chess", "chess"));
    Put(dir() + "/games/deep/more.desktop", App("More", "more"));
    Put(dir() + "/plain/x.desktop", App("X", "x"));
    // Collects the sub-folders that were read, at both depths: games, games/deep and plain make
    // the count of 3.
    List<char> folders;
    MenuItem* list = Load(true, &folders);
    EXPECT_EQ(Names(list), (Strings{"Games", "plain"}));
    const MenuItem* games = Find(list, "Games");
    EXPECT_EQ(games->function, 92u);
    EXPECT_STREQ(games->icon, "applications-games");
    EXPECT_STREQ(games->iconContext, "Places");
    // desktopFile points to the .directory file where there is one and otherwise to the folder
    // itself.
    EXPECT_EQ(std::string(games->desktopFile), dir() + "/games/.directory");
    EXPECT_EQ(Names(games->children), (Strings{"deep", "Chess"}));
    EXPECT_STREQ(Find(list, "plain")->icon, "folder");
    EXPECT_EQ(std::string(Find(list, "plain")->desktopFile), dir() + "/plain");
    EXPECT_EQ(folders.count, 3);
    FreeStringList(&folders);

    // Without submenus a folder is an item with a command: the function is 93 instead of 92 and
    // exec opens the folder. The label still comes from .directory.
    MenuItem* flat = Load(false);
    const MenuItem* open = Find(flat, "Games");
    EXPECT_EQ(open->function, 93u);
    EXPECT_EQ(std::string(open->exec), "xdg-open " + Quoted(dir() + "/games"));
    EXPECT_EQ(std::string(open->workDir), dir() + "/games");
    // The fallbacks are tried on one folder: without xdg-open a terminal starts in it, and a file
    // manager, once present, is used even though xdg-open is still off.
    gHaveXdgOpen = false;
    EXPECT_EQ(std::string(Find(Load(false), "plain")->exec),
              "cd " + Quoted(dir() + "/plain") + ";xterm");
    gHaveFileManager = true;
    EXPECT_EQ(std::string(Find(Load(false), "plain")->exec), "red-ur " + Quoted(dir() + "/plain"));
}

// The links lead back in four ways: self is the menu folder, up is a, grand is the menu folder by
// a relative path and c the same by an absolute one. Comparing path texts would not catch them
// all.
TEST_F(FolderMenu, SubFoldersLeadingBackAreReadOnce) {
    Put(dir() + "/a/b/entry.desktop", App("Entry", "e"));
    ASSERT_EQ(symlink(".", (dir() + "/self").c_str()), 0);
    ASSERT_EQ(symlink("..", (dir() + "/a/b/up").c_str()), 0);
    ASSERT_EQ(symlink("../..", (dir() + "/a/b/grand").c_str()), 0);
    ASSERT_EQ(symlink(dir().c_str(), (dir() + "/a/b/c").c_str()), 0);
    testing::internal::CaptureStderr();
    MenuItem* list = Load(true);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(Names(list), (Strings{"a"}));
    // The list has the single item for a, whose first child is the item for a/b. Of the four
    // entries in that folder only the real file is left.
    const MenuItem* b = list->children;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Names(b->children), (Strings{"Entry"}));
    EXPECT_NE(err.find("leads back"), std::string::npos) << err;
}

TEST_F(FolderMenu, Orders) {
    // Sub-folders first, then by name.
    Put(dir() + "/b.desktop", App("B", "b"));
    Put(dir() + "/a.desktop", App("A", "a"));
    Put(dir() + "/z/x.desktop", App("X", "x"));
    EXPECT_EQ(Names(Load(true)), (Strings{"z", "A", "B"}));

    // Names in other scripts come before Latin ones.
    Put(dir() + "/c.desktop", App("\xD0\xAF\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE", "c"));
    // With submenus off, the folder z is an ordinary item and loses its place at the front, so the
    // Cyrillic label comes before it too.
    EXPECT_EQ(Names(Load(false)).front(), "\xD0\xAF\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE");
}

TEST_F(FolderMenu, SortOrderWithPatternsAndLaterExactEntries) {
    for (const char* n : {"a", "b", "c", "d"}) {
        // Subtracting 32 turns an ASCII lower case letter into upper case: 97 for a becomes 65 for
        // A. File name and label then differ, which shows that SortOrder is matched against file
        // names.
        std::string upper(1, static_cast<char>(n[0] - 32));
        Put(dir() + "/" + n + ".desktop", App(upper, n));
    }
    Put(dir() + "/.directory",
        "[Desktop Entry]\nType=Directory\nName=M\nSortOrder=b.desktop;*.desktop;a.desktop;\n");
    Put(dir() + "/sub/x.desktop", App("X", "x"));
    // The pattern *.desktop also matches a.desktop, but the exact entry after it wins, so the
    // pattern yields only C and D. The folder sub is not listed and goes to the end.
    EXPECT_EQ(Names(Load(true)), (Strings{"B", "C", "D", "A", "sub"}));
    // A listed folder takes its place by its name.
    Put(dir() + "/.directory",
        "[Desktop Entry]\nType=Directory\nName=M\nSortOrder=d.desktop;sub;c.desktop;\n");
    // What SortOrder does not mention follows the listed names, here A and B by name.
    EXPECT_EQ(Names(Load(true)), (Strings{"D", "sub", "C", "A", "B"}));
}

TEST_F(FolderMenu, RecentsNewestFirstAndSmallFolders) {
    std::string recents = home + "/menu/recents";
    // Files written one after another can carry the same time, so the times are set by hand, ten
    // seconds apart. Sorting by name would give middle, new, old, which differs from the expected
    // order.
    int t = 1000000;
    for (const char* n : {"old", "new", "middle"}) Put(recents + "/" + n + ".desktop", App(n, n));
    SetTime(recents + "/old.desktop", t);
    SetTime(recents + "/middle.desktop", t + 10);
    SetTime(recents + "/new.desktop", t + 20);
    // Load is tied to dir(), so this folder is read directly and the list is handed to TearDown by
    // hand.
    MenuItem* list = LoadMenuFromFolder(recents.c_str(), false, 16, nullptr, nullptr);
    lists.push_back(list);
    EXPECT_EQ(Names(list), (Strings{"new", "middle", "old"}));

    // An empty folder gives nothing; a missing one logs.
    ZorMakeDirs(dir() + "/empty", 0755);
    EXPECT_EQ(LoadMenuFromFolder((dir() + "/empty").c_str(), false, 16, nullptr, nullptr), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadMenuFromFolder((dir() + "/none").c_str(), false, 16, nullptr, nullptr), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't open directory"),
              std::string::npos);

    // Only one entry: that one item.
    std::string only = recents + "/old.desktop";
    // With a path as the fourth argument just that entry of the folder is returned. Naming
    // .directory there gives null, since it describes the folder and is no item.
    MenuItem* one = LoadMenuFromFolder(recents.c_str(), false, 16, only.c_str(), nullptr);
    lists.push_back(one);
    EXPECT_EQ(Names(one), (Strings{"old"}));
    std::string directory = recents + "/.directory";
    EXPECT_EQ(LoadMenuFromFolder(recents.c_str(), false, 16, directory.c_str(), nullptr), nullptr);
}

}  // namespace
