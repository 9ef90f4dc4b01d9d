// Accessories as the user sees them: pictures in windows of child
// processes, an "Application" one framed at its gravity, a "Background" one
// below everything, and none left behind by an exit or a restart.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/restart.h"

namespace {

using harness::WaitUntil;

constexpr int kW = 1280;
constexpr int kH = 1024;

struct ProcInfo {
    char state = 0;
    long ppid = 0;
    long pgrp = 0;
    std::string comm;
};

bool ReadProc(long pid, ProcInfo* out) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return false;
    out->comm = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    rest >> out->state >> out->ppid >> out->pgrp;
    return true;
}

// Running (not ended) children of dar-od that lead a process group of
// their own under dar-od's name: the accessories.
std::vector<long> Accessories(pid_t wm) {
    std::vector<long> found;
    DIR* d = opendir("/proc");
    if (!d) return found;
    while (struct dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        ProcInfo p;
        if (pid <= 0 || *end || !ReadProc(pid, &p)) continue;
        if (p.ppid == wm && p.pgrp == pid && p.comm == "dar-od" && p.state != 'Z')
            found.push_back(pid);
    }
    closedir(d);
    return found;
}

// Gone or ended (a zombie waiting for its new parent).
bool Ended(long pid) {
    ProcInfo p;
    return !ReadProc(pid, &p) || p.state == 'Z' || p.state == 'X';
}

class AccessoryTest : public harness::WinOpsTest {
protected:
    std::string Picture(const std::string& name, const std::string& colour, int w, int h) {
        std::string path = tree->home() + "/" + name;
        harness::RunResult r =
            harness::Run({"convert", "-size", std::to_string(w) + "x" + std::to_string(h),
                          "xc:" + colour, path});
        EXPECT_EQ(r.code, 0) << r.err;
        return path;
    }
    // Starts dar-od with these [Accessories] lines (and settings).
    void StartWith(const std::vector<std::string>& lines,
                   const std::vector<std::string>& settings = {}) {
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc) + "\n[Accessories]\n";
        for (const std::string& l : lines) text += l + "\n";
        ASSERT_TRUE(harness::WriteFile(rc, text));
        StartWithFifo(settings);
    }
    // A child window of the root of that size, 0 when none (the stacking
    // position into *index when given).
    Window RootChildOfSize(unsigned w, unsigned h, int* index = nullptr) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (!XQueryTree(x->dpy(), x->root(), &root, &parent, &children, &n)) return 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), children[i], &a) && a.width == int(w) &&
                a.height == int(h) && a.map_state == IsViewable) {
                found = children[i];
                if (index) *index = static_cast<int>(i);
            }
        }
        if (children) XFree(children);
        return found;
    }
    int StackIndex(Window w) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        int at = -1;
        if (XQueryTree(x->dpy(), x->root(), &root, &parent, &children, &n))
            for (unsigned i = 0; i < n; ++i)
                if (children[i] == w) at = static_cast<int>(i);
        if (children) XFree(children);
        return at;
    }
};

TEST_F(AccessoryTest, AnApplicationAccessoryIsFramedAtItsGravity) {
    const std::string file = Picture("badge.png", "#ff8000", 40, 30);
    StartWith({"\"" + file + "\" \"\" BottomRight Application"});
    Window client = 0;
    ASSERT_TRUE(x->WaitFor([&] {
        for (Window w : harness::ClientList(*x))
            if (x->GetString(w, "WM_NAME").value_or("") == "Accessory: " + file) client = w;
        return client != 0;
    })) << wm->Log();
    EXPECT_TRUE(harness::WaitManaged(*x, client));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x->dpy(), client, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PWinGravity);
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_EQ(hints.win_gravity, SouthEastGravity);
    // Gravity 9 puts the frame's outer corner at the picture's corner, two
    // pixels off the bottom-right corner of the screen (the frame code
    // places it within its own border of that).
    harness::Box frame = FrameBox(client);
    EXPECT_NEAR(frame.x + frame.width, kW - 2, 2) << harness::ToString(frame);
    EXPECT_NEAR(frame.y + frame.height, kH - 2, 2) << harness::ToString(frame);
    EXPECT_TRUE(RootChildOfSize(40, 30) == 0) << "the picture is framed, not on the root";
}

// The background one is lowered once and never restacked, so a window
// mapped later covers it; a mode in lower case is logged and shows as a
// background accessory; a missing picture ends its child only.
TEST_F(AccessoryTest, BackgroundAccessoriesStayBelowLaterWindows) {
    const std::string back = Picture("back.png", "#00ff00", 41, 31);
    const std::string lower = Picture("lower.png", "#0000ff", 43, 33);
    StartWith({"\"" + back + "\" \"\" TopLeft Background", "\"" + lower + "\" \"\" Bottom ontop",
               "\"/nowhere/missing.png\" \"\" Center OnTop"});
    EXPECT_TRUE(wm->WaitForLog("invalid accessory mode: ontop")) << wm->Log();
    EXPECT_TRUE(
        wm->WaitForLog("Accessory: cant create image from file /nowhere/missing.png, exiting..."))
        << wm->Log();
    Window backWin = 0, lowerWin = 0;
    ASSERT_TRUE(WaitUntil([&] {
        backWin = RootChildOfSize(41, 31);
        lowerWin = RootChildOfSize(43, 33);
        return backWin && lowerWin;
    })) << wm->Log();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), backWin, &a));
    EXPECT_TRUE(a.override_redirect);
    EXPECT_EQ(a.x, 2);
    EXPECT_EQ(a.y, 2);
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), lowerWin, &a));
    EXPECT_TRUE(a.override_redirect);
    EXPECT_EQ(a.x, (kW - 43) / 2);
    EXPECT_EQ(a.y, kH - 33 - 2);

    Window later = MapWindow(0, 0, 300, 200, "later");
    Window frame = FrameOf(later);
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_LT(StackIndex(backWin), StackIndex(frame));
    EXPECT_LT(StackIndex(lowerWin), StackIndex(frame));
    // Two pictures, two children: the missing one's ended.
    EXPECT_TRUE(WaitUntil([&] { return Accessories(wm->pid()).size() == 2; }));
}

// Each accessory child leads its own process group, which the window
// manager ends on a restart (the new image starts its own) and on exit.
TEST_F(AccessoryTest, NoneIsLeftAfterARestartOrAnExit) {
    const std::string file = Picture("left.png", "#ff00ff", 21, 11);
    StartWith({"\"" + file + "\" \"\" Center Background"},
              {"UseExitDialog = false", "UseConfirmDialog = false"});
    std::vector<long> before;
    ASSERT_TRUE(WaitUntil([&] { return (before = Accessories(wm->pid())).size() == 1; }))
        << wm->Log();

    ASSERT_EQ(kill(wm->pid(), SIGHUP), 0);
    ASSERT_TRUE(harness::WaitForRestart(*wm, xvfb->display(), fifo, 1)) << wm->Log();
    EXPECT_TRUE(WaitUntil([&] { return Ended(before[0]); })) << "the old accessory lives on";
    std::vector<long> after;
    ASSERT_TRUE(WaitUntil([&] { return (after = Accessories(wm->pid())).size() == 1; }))
        << wm->Log();
    EXPECT_NE(after[0], before[0]);

    Send("ZORWM_EXIT");
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
    EXPECT_TRUE(WaitUntil([&] { return Ended(after[0]); })) << "the accessory outlives the exit";
}

}  // namespace
