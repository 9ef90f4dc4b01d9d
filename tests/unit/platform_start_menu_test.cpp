// The user's start menu filled from the applications: one category folder
// per application, links added and dropped, the user's files left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "harness/folder_fixture.h"

namespace {

// These tests fill a start menu from application entries and inspect the symlinks that result.
// SetUp writes three category folders, each with a .directory file listing the categories it
// takes, and four applications: one fits one folder, one fits two, one is marked NoDisplay and one
// fits none. CreateStartMenu then places the links, which the helpers examine without following
// them, and LoadMenuFromFolder reads the finished tree back as a menu.
class StartMenuFolders : public harness::FolderFixture {
protected:
    void SetUp() override {
        FolderFixture::SetUp();
        menu = home + "/.zor/startmenu";
        apps = tmp / "share/applications";
        Category("Utility", "Utility;");
        Category("AudioVideo", "AudioVideo;Audio;Video;");
        Category("Game", "Game;");
        Put(apps + "/edit.desktop", App("Edit", "edit", "Categories=GTK;Utility;TextEditor;\n"));
        Put(apps + "/play.desktop", App("Play", "play", "Categories=Audio;Player;Utility;\n"));
        Put(apps + "/hidden.desktop", App("Hidden", "h", "Categories=Utility;\nNoDisplay=true\n"));
        Put(apps + "/other.desktop", App("Other", "o", "Categories=Science;\n"));
    }
    void Category(const std::string& name, const std::string& categories) {
        Put(menu + "/" + name + "/.directory", "[Desktop Entry]\nType=Directory\nName=" + name +
                                                   "\nX-ZOR-Categories=" + categories + "\n");
    }
    std::string Link(const std::string& path) {
        char text[4096] = {};
        // A missing path and a plain file both give an empty string, which the tests read as no
        // link here. The zeroed buffer with one byte held back supplies the terminator.
        return readlink(path.c_str(), text, sizeof text - 1) > 0 ? text : "";
    }
    static time_t Mtime(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 ? st.st_mtime : 0;
    }
    std::string menu, apps;
};

TEST_F(StartMenuFolders, EachApplicationGoesToItsFirstCategory) {
    ASSERT_TRUE(CreateStartMenu(menu.c_str(), false));
    EXPECT_EQ(Link(menu + "/Utility/edit.desktop"), apps + "/edit.desktop");
    // Audio comes first in the entry and belongs to the AudioVideo folder, so the later Utility
    // gets no second link.
    EXPECT_EQ(Link(menu + "/AudioVideo/play.desktop"), apps + "/play.desktop");
    EXPECT_EQ(Link(menu + "/Utility/play.desktop"), "");
    EXPECT_EQ(Link(menu + "/Utility/hidden.desktop"), "");
    EXPECT_EQ(Link(menu + "/Game/other.desktop"), "");

    // The menu read from it holds the applications by category; empty
    // category folders do not show.
    MenuItem* list = LoadMenuFromFolder(menu.c_str(), true, 16, nullptr, nullptr);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"AudioVideo", "Utility"}));
    EXPECT_EQ(Names(Find(list, "Utility")->children), (std::vector<std::string>{"Edit"}));
    PruneMenuItems(list, MI_STATIC);
}

TEST_F(StartMenuFolders, UpdatesAddAndDropOnlyTheirOwnLinks) {
    ASSERT_TRUE(CreateStartMenu(menu.c_str(), false));
    Put(menu + "/Utility/mine.desktop", App("Mine", "mine"));
    ASSERT_EQ(symlink("/usr/bin/true", (menu + "/Utility/tool").c_str()), 0);
    // Nothing changed: nothing is written.
    for (const char* f : {"Utility", "AudioVideo", "Game"}) SetTime(menu + "/" + f, 1000);
    ASSERT_TRUE(CreateStartMenu(menu.c_str(), true));
    for (const char* f : {"Utility", "AudioVideo", "Game"})
        EXPECT_EQ(Mtime(menu + "/" + f), 1000) << f;

    // The link to edit.desktop now dangles and has to go, while chess.desktop needs a new one in
    // the so far empty Game folder.
    unlink((apps + "/edit.desktop").c_str());
    Put(apps + "/chess.desktop", App("Chess", "chess", "Categories=Game;\n"));
    ASSERT_TRUE(CreateStartMenu(menu.c_str(), true));
    EXPECT_EQ(Link(menu + "/Utility/edit.desktop"), "");
    EXPECT_EQ(Link(menu + "/Game/chess.desktop"), apps + "/chess.desktop");
    EXPECT_EQ(harness::ReadFile(menu + "/Utility/mine.desktop"), App("Mine", "mine"));
    EXPECT_EQ(Link(menu + "/Utility/tool"), "/usr/bin/true");
}

}  // namespace
