// Files of the platform layer: the trash, autostart entries, MIME types and
// icon theme look-up in a throwaway home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/process.h"
#include "zorcore.h"
#include "zorcore/xdg_base.h"

namespace {

// Runs trash, autostart, recents, icon position, MIME type and icon theme calls on real files in
// one temporary tree. SetUp points HOME and the XDG search paths into it and unsets the two XDG
// home variables, so user data lands in .local/share and .config under that home. ResetZorDirs
// comes last there, since GetZorDir has to see the finished environment. The tests create the
// folders they need by hand, because autostart and recents answer differently while a folder is
// missing, and they compare return values with what is left on disk.
class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir((tmp / "home").c_str(), 0700);
        setenv("HOME", (tmp / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_DIRS", (tmp / "etc").c_str(), 1);
        setenv("XDG_DATA_DIRS", (tmp / "share").c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "zor", 1);
        ResetZorDirs();
    }
    void TearDown() override { ResetZorDirs(); }
    static bool Exists(const std::string& p) {
        struct stat st;
        // lstat makes a dangling link count as existing. Any error, such as a missing parent
        // folder, counts as not existing.
        return lstat(p.c_str(), &st) == 0;
    }
    harness::TempDir tmp;
};

TEST_F(PlatformFiles, TrashMoveRestoreClean) {
    std::string doc = tmp / "home/my file.txt";
    harness::WriteFile(doc, "data");
    // Nothing has been trashed and the test has made no trash folder; that state counts as empty,
    // not as an error.
    EXPECT_TRUE(ZorTrash::isEmpty());
    ASSERT_TRUE(ZorTrash::moveToTrash(doc.c_str()));
    std::string trashed = std::string(GetZorDir(8)) + "/my file.txt";
    EXPECT_FALSE(Exists(doc));
    EXPECT_EQ(harness::ReadFile(trashed), "data");
    EXPECT_FALSE(ZorTrash::isEmpty());
    std::string info =
        harness::ReadFile(tmp / "home/.local/share/Trash/info/my file.txt.trashinfo");
    // The trashed file keeps its blank in its name, but the Path line is percent-encoded: "my
    // file.txt" is recorded as "my%20file.txt".
    EXPECT_NE(info.find("Path=" + tmp.path() + "/home/my%20file.txt\n"), std::string::npos);

    // A second file of the same name gets a name of its own; restoring
    // never overwrites.
    harness::WriteFile(doc, "second");
    ASSERT_TRUE(ZorTrash::moveToTrash(doc.c_str()));
    harness::WriteFile(doc, "third");
    EXPECT_FALSE(ZorTrash::restoreFromTrash(trashed.c_str()));
    EXPECT_EQ(harness::ReadFile(doc), "third");
    unlink(doc.c_str());
    // The refused restore left the item in the trash, so the same call works once the place is
    // free. It brings back "data", the first file, which shows that the second did not replace it.
    ASSERT_TRUE(ZorTrash::restoreFromTrash(trashed.c_str()));
    EXPECT_EQ(harness::ReadFile(doc), "data");
    // The file with the text "second" is still in the trash at this point, so there is something
    // to delete.
    EXPECT_TRUE(ZorTrash::cleanAll());
    EXPECT_TRUE(ZorTrash::isEmpty());
}

// The halves a caller uses to run the trash copy and mount as children:
// what they run, and what their end means.
TEST_F(PlatformFiles, TrashCopyAndMountInTwoHalves) {
    std::string doc = tmp / "home/kept";
    harness::WriteFile(doc, "data");
    std::string info = tmp / "home/.local/share/Trash/info/kept.trashinfo";
    std::string target = std::string(GetZorDir(8)) + "/kept";
    ZorTrash::Copy copy;
    // This half picks the target, writes the info file and fills in the command, but does not run
    // it. The info file therefore exists before the copy does.
    ASSERT_TRUE(ZorTrash::beginCopyToTrash(doc.c_str(), &copy));
    // The "--" ends cp's options, so a path that starts with a dash cannot be taken for one.
    EXPECT_EQ(copy.argv, (std::vector<std::string>{"/bin/cp", "-a", "--", doc, target}));
    EXPECT_EQ(copy.info, info);
    EXPECT_TRUE(Exists(info));
    // A copy that failed takes its info file with it.
    EXPECT_FALSE(ZorTrash::endCopyToTrash(copy, 1 << 8));
    EXPECT_FALSE(Exists(info));
    ASSERT_TRUE(ZorTrash::beginCopyToTrash(doc.c_str(), &copy));
    // The test stands in for cp by writing the target itself. With status 0 the info file stays,
    // and so does the original, unlike after moveToTrash.
    harness::WriteFile(copy.target, "data");
    EXPECT_TRUE(ZorTrash::endCopyToTrash(copy, 0));
    EXPECT_TRUE(Exists(info));
    EXPECT_TRUE(Exists(doc));

    std::vector<std::string> argv;
    // Both refusals give 0x2000: first a device that does not exist, then a mount point that is a
    // file and not a folder. The command is looked at only after a return of 0.
    EXPECT_EQ(mountUmountFSDeviceArgv("/nonexistent/dev", tmp.path().c_str(), true, &argv), 0x2000);
    EXPECT_EQ(mountUmountFSDeviceArgv(doc.c_str(), doc.c_str(), true, &argv), 0x2000);
    // A regular file is enough as the device here, since the call only builds the command and
    // nothing is mounted.
    ASSERT_EQ(mountUmountFSDeviceArgv(doc.c_str(), tmp.path().c_str(), true, &argv), 0);
    EXPECT_EQ(argv, (std::vector<std::string>{"mount", doc, tmp.path()}));
    // Unmounting names the device alone; the mount point is still passed in but does not appear in
    // the command.
    ASSERT_EQ(mountUmountFSDeviceArgv(doc.c_str(), tmp.path().c_str(), false, &argv), 0);
    EXPECT_EQ(argv, (std::vector<std::string>{"umount", doc}));
    EXPECT_EQ(mountUmountFSDeviceResult(0), 0);
    // These too are wait statuses: exit code 32 becomes 0x100 and exit code 2 becomes 0x200. The
    // unshifted SIGKILL is a child ended by a signal, which becomes 0x1000.
    EXPECT_EQ(mountUmountFSDeviceResult(32 << 8), 0x100);
    EXPECT_EQ(mountUmountFSDeviceResult(2 << 8), 0x200);
    EXPECT_EQ(mountUmountFSDeviceResult(SIGKILL), 0x1000);
}

TEST_F(PlatformFiles, AutostartFoldersAndSwitch) {
    mkdir((tmp / "etc").c_str(), 0755);
    mkdir((tmp / "etc/autostart").c_str(), 0755);
    harness::WriteFile(tmp / "etc/autostart/panel.desktop",
                       "[Desktop Entry]\nType=Application\nName=Panel\nExec=panel\n");
    harness::WriteFile(tmp / "etc/autostart/gnome-only.desktop",
                       "[Desktop Entry]\nType=Application\nName=G\nExec=g\nOnlyShowIn=GNOME;\n");
    List<char> dirs;
    // Only folders that exist are listed.
    ASSERT_TRUE(autostartDirs(&dirs));
    EXPECT_EQ(dirs.count, 1);
    FreeStringList(&dirs);
    ASSERT_TRUE(ZorMakeDirs(tmp / "home/.config/autostart", 0700));
    ASSERT_TRUE(autostartDirs(&dirs));
    // The system folder comes first and the user's last, so a caller walking the list meets the
    // user's entries after the system's.
    EXPECT_EQ(std::string(dirs.head->item), tmp / "etc/autostart");
    EXPECT_EQ(std::string(dirs.tail->item), tmp / "home/.config/autostart");
    FreeStringList(&dirs);

    // Three answers: 1 is enabled, 0 is found but not started (here because OnlyShowIn names
    // another desktop), and -1 is no entry of that name.
    EXPECT_EQ(autostartEnabled("panel.desktop"), 1);
    EXPECT_EQ(autostartEnabled("gnome-only.desktop"), 0);
    EXPECT_EQ(autostartEnabled("none.desktop"), -1);
    // Switching off creates an entry of the same name in the user's folder and leaves the system's
    // file in place. That user entry decides from then on, even when the caller passes the full
    // path of the system's file.
    ASSERT_TRUE(enableAutostart("panel.desktop", false));
    EXPECT_EQ(autostartEnabled((tmp / "etc/autostart/panel.desktop").c_str()), 0);
    EXPECT_TRUE(Exists(tmp / "home/.config/autostart/panel.desktop"));
    EXPECT_NE(harness::ReadFile(tmp / "etc/autostart/panel.desktop").find("Exec=panel"),
              std::string::npos);
    ASSERT_TRUE(enableAutostart("panel.desktop", true));
    EXPECT_EQ(autostartEnabled("panel.desktop"), 1);
}

TEST_F(PlatformFiles, RecentsAndIconPositions) {
    std::string app = tmp / "app.desktop";
    harness::WriteFile(app, "[Desktop Entry]\nType=Application\nName=App\nExec=app\n");
    // No recents folder, no recents menu.
    EXPECT_FALSE(putEntryToRecentsMenu(app.c_str(), "app-icon", nullptr, true));
    std::string recents = std::string(GetZorDir(4)) + "/recents";
    // The recents folder is made by hand because the call above refused to work without it; mkdir
    // -p also creates the missing parents.
    ASSERT_EQ(system(("mkdir -p '" + recents + "'").c_str()), 0);
    ASSERT_TRUE(putEntryToRecentsMenu(app.c_str(), "app-icon", nullptr, true));
    // The source file has no Icon key, so the icon read here can only come from the argument.
    ZorDesktopEntry copy((recents + "/app.desktop").c_str());
    ASSERT_TRUE(copy.isLoaded());
    EXPECT_STREQ(copy.getIcon(), "app-icon");
    std::string link = tmp / "link.desktop";
    harness::WriteFile(link, "[Desktop Entry]\nType=Link\nName=L\nURL=http://x\n");
    // An entry of type Link is refused although the recents folder now exists.
    EXPECT_FALSE(putEntryToRecentsMenu(link.c_str(), "", nullptr, true));
    // These 12 and app.desktop make 13 entries, of which 10 are kept. The entry added first is
    // gone and the one added last, a11, remains. A null icon is accepted.
    for (int i = 0; i < 12; ++i) {
        std::string p = tmp / ("a" + std::to_string(i) + ".desktop");
        harness::WriteFile(p, "[Desktop Entry]\nType=Application\nName=A\nExec=a\n");
        ASSERT_TRUE(putEntryToRecentsMenu(p.c_str(), nullptr, nullptr, false));
    }
    List<char> kept;
    EXPECT_EQ(GetFileList(recents.c_str(), "*.desktop", &kept), 10);
    // The list holds full paths, so a bare file name would not be found in it.
    EXPECT_EQ(ListFindString(&kept, (recents + "/app.desktop").c_str(), false), nullptr);
    EXPECT_NE(ListFindString(&kept, (recents + "/a11.desktop").c_str(), false), nullptr);
    FreeStringList(&kept);

    std::string desk = tmp / "desk";
    mkdir(desk.c_str(), 0700);
    harness::WriteFile(desk + "/.directory",
                       "[Desktop Entry]\nType=Directory\n\n[IconPosition::a]\nX = 1\nY = 2\n");
    // Position "b.desktop" has no group yet, and the new one goes in ahead of the existing group.
    // Position "a" has one, which is rewritten where it stands and not added again. The whole text
    // is compared, so group order and blank lines count as well.
    ASSERT_TRUE(SaveDesktopItemPosition(desk.c_str(), "b.desktop", 30, 40));
    ASSERT_TRUE(SaveDesktopItemPosition(desk.c_str(), "a", 5, 6));
    EXPECT_EQ(harness::ReadFile(desk + "/.directory"),
              "[Desktop Entry]\nType=Directory\n\n[IconPosition::b.desktop]\nX = 30\nY = 40\n\n"
              "[IconPosition::a]\nX = 5\nY = 6\n");
}

TEST_F(PlatformFiles, MimeTypesAndIcons) {
    // Only the name is used, as no such file exists, and the upper-case extension matches too. A
    // name without an extension gives the unknown type.
    EXPECT_STREQ(xdg_mime_get_mime_type_from_file_name("a/b.PNG"), "image/png");
    EXPECT_STREQ(xdg_mime_get_mime_type_from_file_name("noext"), xdg_mime_type_unknown);
    // Neither name has an extension, so the types below must come from the content.
    harness::WriteFile(tmp / "script", "#!/bin/sh\necho\n");
    harness::WriteFile(tmp / "text", "hello\n");
    EXPECT_STREQ(xdg_mime_get_mime_type_for_file((tmp / "script").c_str(), nullptr),
                 "application/x-shellscript");
    EXPECT_STREQ(xdg_mime_get_mime_type_for_file((tmp / "text").c_str(), nullptr), "text/plain");
    EXPECT_STREQ(xdg_mime_get_mime_type_for_file(tmp.path().c_str(), nullptr), "inode/directory");
    char self[4096];
    // readlink adds no closing zero; the buffer is offered one byte short to leave room for the
    // one set below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    EXPECT_STREQ(xdg_mime_get_mime_type_for_file(self, nullptr), "application/x-executable");
    symlink(self, (tmp / "link").c_str());
    // The link is reported as a link, although its target was just recognised as a program.
    EXPECT_STREQ(xdg_mime_get_mime_type_for_file((tmp / "link").c_str(), nullptr), "inode/symlink");

    // A theme that inherits hicolor; sizes are matched, then the closest.
    std::string icons = tmp / "share/icons";
    // mkdir makes one level at a time, so parents have to stand before their children in this
    // list.
    for (const char* d : {"share", "share/icons", "share/icons/mine", "share/icons/mine/16x16",
                          "share/icons/mine/16x16/actions", "share/icons/mine/48x48",
                          "share/icons/mine/48x48/actions", "share/icons/hicolor",
                          "share/icons/hicolor/32x32", "share/icons/hicolor/32x32/mimetypes"})
        mkdir((tmp / d).c_str(), 0755);
    harness::WriteFile(
        icons + "/mine/index.theme",
        "[Icon Theme]\nName=Mine\nInherits=hicolor\nDirectories=16x16/actions,48x48/actions\n"
        "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n"
        "[48x48/actions]\nSize=48\nContext=Actions\nType=Fixed\n");
    harness::WriteFile(icons + "/hicolor/index.theme",
                       "[Icon Theme]\nName=Hicolor\nDirectories=32x32/mimetypes\n"
                       "[32x32/mimetypes]\nSize=32\nContext=MimeTypes\nType=Threshold\n");
    // The content is no image: these look-ups go by file names and the folders listed in
    // index.theme.
    harness::WriteFile(icons + "/mine/16x16/actions/go.png", "x");
    harness::WriteFile(icons + "/mine/48x48/actions/go.png", "x");
    harness::WriteFile(icons + "/hicolor/32x32/mimetypes/text-plain.png", "x");
    setenv("ZOR_ICON_THEME", "mine", 1);
    // The theme files and ZOR_ICON_THEME must be in place before this call, which picks the theme
    // from them.
    ZorIconTheme* theme = ZorIconTheme::current(true);
    EXPECT_STREQ(theme->name(), "mine");
    char path[4096], ctx[64];
    // No folder has size 44. It is 4 away from 48 and 28 away from 16, so the 48 icon is chosen.
    ASSERT_TRUE(theme->getIcon("go", 44, "Actions", path, sizeof path));
    EXPECT_EQ(std::string(path), icons + "/mine/48x48/actions/go.png");
    ASSERT_TRUE(theme->getIcon("go", 16, nullptr, path, sizeof path));
    EXPECT_EQ(std::string(path), icons + "/mine/16x16/actions/go.png");
    // The icon exists only under Actions. Another context is a miss, even though the size fits,
    // while the null context above accepts any.
    EXPECT_FALSE(theme->getIcon("go", 16, "Places", path, sizeof path));
    // The chosen theme has no such icon; it is found in hicolor through the Inherits line.
    ASSERT_TRUE(theme->getIconContextAndPath("text-plain", 32, ctx, sizeof ctx, path, sizeof path));
    EXPECT_STREQ(ctx, "MimeTypes");
    // The slash of the MIME type becomes a dash in the icon name, text-plain. Size 30 is served by
    // the only one there is, 32.
    ASSERT_TRUE(theme->getMimeIcon("text/plain", 30, path, sizeof path));
    EXPECT_EQ(std::string(path), icons + "/hicolor/32x32/mimetypes/text-plain.png");
    // The path is still the one from the look-up above; its context comes from the theme folder
    // that holds it.
    ASSERT_TRUE(theme->CheckFullPath(path, ctx, sizeof ctx));
    EXPECT_STREQ(ctx, "MimeTypes");
    EXPECT_FALSE(theme->getIcon("missing-icon", 16, nullptr, path, sizeof path));
    EXPECT_EQ(ZorIconTheme::GetIconSizeForDPI(96, 1), 48);
    EXPECT_GT(ZorIconTheme::GetIconSizeForDPI(192, 1), 48);
    // The environment outlives the fixture and SetUp does not clear this variable, so it would
    // otherwise carry over into later tests.
    unsetenv("ZOR_ICON_THEME");
}

}  // namespace
