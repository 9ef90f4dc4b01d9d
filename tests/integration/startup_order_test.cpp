// What the start leaves until it is needed: the menus' item pictures, looked
// up when a menu is first shown; the keymap that setxkbmap makes the server
// compile, applied once the desktop is drawn (after "Session management
// started", which is written while the root objects are made, before the
// taskbar maps); iceauth, which installs the session manager's entries,
// runs beside the start: the desktop shows before it ends, and a program
// dar-od starts waits for its end.
// clang-format off
#include <gtest/gtest.h>
// clang-format on
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness/ewmh_client.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

namespace {

class StartupOrderTest : public harness::EwmhTest {};

TEST_F(StartupOrderTest, AMenuLooksItsPicturesUpWhenFirstShown) {
    // A picture that does not load logs its path when it is looked up.
    const std::string broken = tree->home() + "/broken-picture.xpm";
    ASSERT_TRUE(harness::WriteFile(broken, "not a picture\n"));
    Start({}, {"[DesktopMenu]", "\"Broken\" \"" + broken + "\" \"\" \"true\""});
    Idle();
    EXPECT_EQ(wm->Log().find(broken), std::string::npos) << "looked up at start\n" << wm->Log();
    harness::Run({"xdotool", "mousemove", "300", "200", "click", "3"}, tree->env(xvfb->display()));
    EXPECT_TRUE(x->WaitFor([&] {
        return !harness::ShownOfType(*x, "_NET_WM_WINDOW_TYPE_POPUP_MENU").empty();
    })) << wm->Log();
    EXPECT_TRUE(wm->WaitForLog(broken)) << wm->Log();
    harness::Run({"xdotool", "key", "Escape"}, tree->env(xvfb->display()));
}

TEST_F(StartupOrderTest, TheKeymapIsAppliedAfterTheRootObjects) {
    Start();
    ASSERT_TRUE(wm->WaitForLog("'setxkbmap' called")) << wm->Log();
    const std::string log = wm->Log();
    EXPECT_LT(log.find("Session management started"), log.find("'setxkbmap' called")) << log;
}

class IceAuthStartTest : public harness::WmTest {
protected:
    std::string Mark(const char* what) const { return tree->root() + "/iceauth." + what; }
    bool Exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }
    // PATH with an iceauth that takes 2 s over its first run and marks
    // when it has installed the entries.
    harness::Env SlowIceAuth() {
        const std::string bin = tree->root() + "/slow-bin";
        EXPECT_EQ(mkdir(bin.c_str(), 0755), 0);
        EXPECT_TRUE(harness::WriteFile(
            bin + "/iceauth", "#!/bin/sh\nif [ ! -e '" + Mark("started") + "' ]; then : > '" +
                                  Mark("started") + "'; sleep 2; fi\n/usr/bin/iceauth \"$@\"\n" +
                                  "s=$?\n: > '" + Mark("done") + "'\nexit $s\n"));
        EXPECT_EQ(chmod((bin + "/iceauth").c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        return {{"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
    }
};

TEST_F(IceAuthStartTest, TheDesktopShowsWhileIceauthRuns) {
    harness::XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    XSelectInput(x.dpy(), x.root(), SubstructureNotifyMask);
    x.Sync();
    ASSERT_TRUE(harness::SetRcVariable(tree->system() + "/en.rar-orud", "UseTaskbar", "true"));
    StartWm({}, SlowIceAuth());
    // The taskbar maps once the root objects are made, and is drawn next.
    bool barMapped = false;
    ASSERT_TRUE(harness::WaitUntil([&] {
        while (!barMapped && XPending(x.dpy())) {
            XEvent ev;
            XNextEvent(x.dpy(), &ev);
            barMapped = ev.type == MapNotify && ev.xmap.override_redirect &&
                        harness::IsDock(x.dpy(), ev.xmap.window);
        }
        return barMapped;
    })) << wm->Log();
    EXPECT_TRUE(Exists(Mark("started"))) << wm->Log();
    EXPECT_FALSE(Exists(Mark("done"))) << "the start waited for iceauth\n" << wm->Log();
    EXPECT_TRUE(harness::WaitUntil([&] { return Exists(Mark("done")); })) << wm->Log();
}

TEST_F(IceAuthStartTest, AProgramStartedMeanwhileFindsTheEntries) {
    const std::string probe = tree->root() + "/probe", seen = tree->root() + "/probe.out";
    ASSERT_TRUE(harness::WriteFile(probe, "#!/bin/sh\nif [ -e '" + Mark("done") +
                                              "' ]; then echo yes; else echo no; fi > '" + seen +
                                              "'\n"));
    ASSERT_EQ(chmod(probe.c_str(), 0755), 0);
    StartWm({"--exec", probe}, SlowIceAuth());
    ASSERT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(seen).size() > 0; }))
        << wm->Log();
    EXPECT_EQ(harness::ReadFile(seen), "yes\n");
}

}  // namespace
