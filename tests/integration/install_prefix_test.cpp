// dar-od installed under a prefix of its own and started as a new user
// would start it: a fresh HOME, no ZOR_* variable, the prefix's bin folder
// not on the search path. It finds its system tree and its first-start
// program from its own place.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/darod.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "harness/xclient.h"

using namespace harness;

namespace {

class InstallPrefixTest : public WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        RunResult r =
            harness::Run({CMAKE_COMMAND_PATH, "--install", DAROD_BUILD_DIR, "--prefix", prefix()});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
    }
    std::string prefix() const { return tmp / "prefix"; }
    std::string home() const { return tree->home(); }
    static bool Exists(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    TempDir tmp;
};

TEST_F(InstallPrefixTest, InstalledCopyFindsItsTreeAndFirstStartProgram) {
    wm->SetBinary(prefix() + "/bin/dar-od");
    StartWm({}, {{"ZOR_SYSTEM_DIR", ""},
                 {"ZOR_BIN_DIR", ""},
                 {"ZOR_MAC_LABEL", ""},
                 {"PATH", "/usr/bin:/bin"},
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (tmp / "no-bus")}});
    const std::string script = prefix() + "/bin/vez-ididi-zozur.sh";
    EXPECT_TRUE(wm->WaitForLog("the first start helper-script " + script + " started"))
        << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();

    // The shipped configuration is the user's now: the next start is no
    // first start.
    EXPECT_EQ(ReadFile(home() + "/.zor/en.rar-orud"),
              ReadFile(prefix() + "/share/dar-od/en.rar-orud"));
    EXPECT_TRUE(Exists(home() + "/.zor/theme/current.themerc"));
    const std::string page1 = home() + "/Desktops/Desktop1", toolbar = home() + "/.zor/toolbar";
    XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    for (const char* f : {"myhome.desktop", "mydoc.desktop", "mytrash.desktop"})
        EXPECT_TRUE(x.WaitFor([&] { return Exists(page1 + "/" + f); })) << f;
    for (const char* f : {"show-desktop.desktop", "home.desktop", "start.desktop"})
        EXPECT_TRUE(x.WaitFor([&] { return Exists(toolbar + "/" + f); })) << f;
    // The wallpaper of the installed tree is chosen and shown.
    const std::string wallpaper = prefix() + "/share/dar-od/wallpapers/zor-default.png";
    EXPECT_TRUE(x.WaitFor([&] {
        return ReadFile(home() + "/.zor/theme/current.themerc")
                   .find("\nWallPaper = \"" + wallpaper + "\"\n") != std::string::npos;
    })) << ReadFile(home() + "/.zor/theme/current.themerc");
    EXPECT_TRUE(x.WaitFor([&] {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        bool set = XGetWindowProperty(x.dpy(), x.root(), x.atom("_XROOTPMAP_ID"), 0, 1, False,
                                      XA_PIXMAP, &type, &format, &n, &after, &data) == Success &&
                   n == 1;
        if (data) XFree(data);
        return set;
    }));
    for (const char* bad : {"cannot stat", "data error"})
        EXPECT_EQ(wm->Log().find(bad), std::string::npos) << bad << "\n" << wm->Log();
}

}  // namespace
