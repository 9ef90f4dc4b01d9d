// Desktop entries of the platform layer: load, change, save and load again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness/process.h"
#include "zorcore.h"

namespace {

// Drives ZorDesktopEntry through real files in a temporary folder. One test edits a loaded file
// and reads it back through a second object; the other builds an entry from nothing, then checks
// how the visibility keys are coded. The desktop name, and in the first test the locale, are set
// before an entry is constructed, because the results are expected to follow them. An object is
// tied to its path at construction, so only a new object or the raw text proves what save() wrote.
TEST(PlatformDesktopEntry, RoundTripKeepsUnknownKeysAndGroups) {
    harness::TempDir tmp;
    setenv("LANG", "ru_RU.UTF-8", 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so a value inherited from the caller would
    // hide the Russian name expected below.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("XDG_CURRENT_DESKTOP", "zor", 1);
    std::string path = tmp / "app.desktop";
    harness::WriteFile(path,
                       "# a comment\n[Desktop Entry]\nType=Application\nName=Editor\n"
                       "Name[ru]=Редактор\nExec=edit %F\nIcon=accessories-text-editor\n"
                       "Categories=Utility;TextEditor;\nX-Vendor-Key=kept\nComment=line\\none\n"
                       "\n[Desktop Action new]\nName=New\nExec=edit --new\n");
    ZorDesktopEntry e(path.c_str());
    ASSERT_TRUE(e.isLoaded());
    EXPECT_TRUE(e.isValid());
    EXPECT_TRUE(e.isSuitable());
    EXPECT_TRUE(e.isDisplayable());
    EXPECT_STREQ(e.getType(), "Application");
    EXPECT_STREQ(e.getLocalName(), "Редактор");
    // The file holds a backslash and an n; the getter turns the pair into a real newline. Saving
    // must write the escaped pair again, which the raw text check at the end confirms.
    EXPECT_STREQ(e.getComment(), "line\none");
    EXPECT_STREQ(e.getPath(), "");
    List<char> cats;
    EXPECT_EQ(e.getCategories(&cats), 2);
    EXPECT_STREQ(cats.tail->item, "TextEditor");
    FreeStringList(&cats);

    e.setName("Writer");
    e.setLocalName("Писатель");
    e.setExec("write %f");
    e.setIconContext("Applications");
    e.setTerminal(true);
    List<char> order;
    order.InsertTail(ZorStrDup("b.desktop"));
    // The semicolon separates list items in the file. Unless it is escaped on saving, this list of
    // 2 would come back as 3.
    order.InsertTail(ZorStrDup("semi;colon"));
    e.setSortOrder(&order);
    ASSERT_TRUE(e.save());

    ZorDesktopEntry again(path.c_str());
    ASSERT_TRUE(again.isLoaded());
    EXPECT_STREQ(again.getName(), "Writer");
    EXPECT_STREQ(again.getLocalName(), "Писатель");
    EXPECT_STREQ(again.getExec(), "write %f");
    EXPECT_STREQ(again.getIconContext(), "Applications");
    EXPECT_TRUE(again.getTerminal());
    // The value comes from new[] and belongs to the caller; a key that is not in the file gives
    // null instead.
    char* vendor = again.getUnknownValue("X-Vendor-Key");
    ASSERT_NE(vendor, nullptr);
    EXPECT_STREQ(vendor, "kept");
    delete[] vendor;
    EXPECT_EQ(again.getUnknownValue("Missing"), nullptr);
    List<char> back;
    EXPECT_EQ(again.getSortOrder(&back), 2);
    EXPECT_STREQ(back.tail->item, "semi;colon");
    FreeStringList(&back);
    FreeStringList(&order);
    std::string text = harness::ReadFile(path);
    // No setter touched these parts. Name=New also shows that setName changed the main group and
    // not the action's key of the same name.
    EXPECT_NE(text.find("# a comment\n"), std::string::npos);
    EXPECT_NE(text.find("[Desktop Action new]\nName=New\n"), std::string::npos);
    EXPECT_NE(text.find("Comment=line\\none\n"), std::string::npos);
}

TEST(PlatformDesktopEntry, NewEntryValidityAndDisplayCodes) {
    harness::TempDir tmp;
    setenv("XDG_CURRENT_DESKTOP", "zor", 1);
    std::string path = tmp / "new.desktop";
    ZorDesktopEntry e(path.c_str());
    EXPECT_FALSE(e.isLoaded());
    EXPECT_FALSE(e.isValid());
    e.setType("Application");
    e.setName("X");
    EXPECT_FALSE(e.isValid());  // no Exec
    e.setExec("xterm");
    EXPECT_TRUE(e.isValid());
    ASSERT_TRUE(e.save());
    // rfind from position 0 can match only at the very start, so the group header must be the
    // first thing in the file.
    EXPECT_EQ(harness::ReadFile(path).rfind("[Desktop Entry]\n", 0), 0u);

    // With the desktop set to zor, -1 means hidden everywhere, -2 excluded by the desktop lists
    // and 0 shown. "GNOME;zor;" gives 0 because one matching item is enough.
    struct Case {
        const char* extra;
        int code;
    } cases[] = {{"NoDisplay=true\n", -1},    {"Hidden=true\n", -1},
                 {"OnlyShowIn=GNOME;\n", -2}, {"OnlyShowIn=GNOME;zor;\n", 0},
                 {"NotShowIn=zor;\n", -2},    {"TryExec=zz-none\n", 0}};
    for (const auto& c : cases) {
        harness::WriteFile(
            path, std::string("[Desktop Entry]\nType=Application\nName=A\nExec=a\n") + c.extra);
        ZorDesktopEntry d(path.c_str());
        // 99 is none of the codes, so a call that leaves the variable untouched fails the check.
        int code = 99;
        EXPECT_EQ(d.isDisplayable(&code), c.code == 0) << c.extra;
        EXPECT_EQ(code, c.code) << c.extra;
    }
    // The last case's file is still on disk. Its TryExec program is missing, which leaves the
    // entry displayable but not suitable.
    ZorDesktopEntry tryExec(path.c_str());
    EXPECT_FALSE(tryExec.isSuitable());
}

}  // namespace
