// Launching programs from the real dar-od: the child, its session and
// start-up identifier, the start-up notification on the root, launch
// scripts, and the failures that are not started programs.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "harness/darod.h"
#include "harness/managed.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include "harness/cursor_probe.h"

#include "harness/xclient.h"

using namespace harness;

namespace {

class LaunchTest : public WmTest {
protected:
    // A program that writes its session, pid, start-up identifier and
    // arguments into <name>.out, then stays.
    std::string Recorder(const std::string& name, bool stay = true) {
        std::string path = tree->root() + "/" + name;
        std::string out = path + ".out";
        WriteFile(path,
                  "#!/bin/sh\n{ echo \"sid=$(cut -d' ' -f6 /proc/$$/stat)\"; "
                  "echo \"pid=$$\"; echo \"id=$DESKTOP_STARTUP_ID\"; "
                  "for a in \"$@\"; do echo \"arg=$a\"; done; } > " +
                      out + ".tmp; mv " + out + ".tmp " + out + "\n" +
                      (stay ? "exec sleep 20\n" : ""));
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string Output(const std::string& name) {
        std::string out = tree->root() + "/" + name + ".out";
        WaitUntil([&] { return access(out.c_str(), F_OK) == 0; }, std::chrono::seconds(15));
        return ReadFile(out);
    }
    static std::string Field(const std::string& out, const std::string& key) {
        std::string text = "\n" + out;
        size_t p = text.find("\n" + key + "=");
        if (p == std::string::npos) return "";
        p += key.size() + 2;
        return text.substr(p, text.find('\n', p) - p);
    }
};

TEST_F(LaunchTest, ExecProgramRunsInItsOwnSessionAndIsAnnounced) {
    XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    XSelectInput(x.dpy(), x.root(), PropertyChangeMask);
    x.Sync();
    std::string rec = Recorder("rec");
    StartWm({"--exec", rec, "one two"});
    std::string out = Output("rec");
    std::string pid = Field(out, "pid");
    ASSERT_FALSE(pid.empty()) << out << wm->Log();
    EXPECT_EQ(Field(out, "sid"), pid) << "not in a session of its own";
    char host[64] = "";
    gethostname(host, sizeof host);
    EXPECT_EQ(Field(out, "id"), std::string(host) + "-" + pid);
    EXPECT_NE(out.find("arg=one two\n"), std::string::npos) << out;

    // The "new:" message, in 20-byte pieces on the root window.
    Atom begin = x.atom("_NET_STARTUP_INFO_BEGIN"), more = x.atom("_NET_STARTUP_INFO");
    std::string text;
    bool complete = false;
    WaitUntil([&] {
        while (XPending(x.dpy())) {
            XEvent ev;
            XNextEvent(x.dpy(), &ev);
            if (ev.type != ClientMessage || ev.xclient.format != 8) continue;
            if (ev.xclient.message_type == begin) text.clear();
            if (ev.xclient.message_type != begin && ev.xclient.message_type != more) continue;
            size_t n = strnlen(ev.xclient.data.b, 20);
            text.append(ev.xclient.data.b, n);
            if (n < 20) complete = true;
        }
        return complete;
    });
    EXPECT_EQ(text, "new: ID=" + std::string(host) + "-" + pid + " NAME=\"dar-od\" SCREEN=0");
}

TEST_F(LaunchTest, ChainRunsThroughALaunchScript) {
    std::string a = tree->root() + "/a", b = tree->root() + "/b";
    // The short form takes its value as the command line itself.
    StartWm({"-e", "touch " + a + "; touch " + b});
    EXPECT_TRUE(WaitUntil([&] { return access(b.c_str(), F_OK) == 0; })) << wm->Log();
    EXPECT_EQ(access(a.c_str(), F_OK), 0);
}

TEST_F(LaunchTest, MissingOrUnexecutableProgramIsReportedNotStarted) {
    std::string plain = tree->root() + "/plain";
    WriteFile(plain, "#!/bin/sh\nexit 0\n");
    chmod(plain.c_str(), 0644);
    StartWm({"-e", "/nonexistent/prog"});
    EXPECT_TRUE(wm->WaitForLog("Can't find '/nonexistent/prog'")) << wm->Log();
    ASSERT_EQ(wm->Stop(), 0);
    wm = std::make_unique<DarOd>(*tree, xvfb->display());
    StartWm({"-e", plain});
    EXPECT_TRUE(wm->WaitForLog("Can't execute '" + plain + "'")) << wm->Log();
}

TEST_F(LaunchTest, ExecOnlyProgramThatCannotStartEndsTheSession) {
    // The error box that reports it ends by itself after a short countdown.
    const std::string rc = tree->system() + "/en.rar-orud";
    ASSERT_TRUE(WriteFile(rc, ReadFile(rc) + "\n[Variables]\nDefaultConfirmDialogTimeout = 1\n"));
    ASSERT_TRUE(wm->Start({"--execOnly", "/nonexistent/session-program"}));
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    EXPECT_NE(wm->Log().find("Can't find '/nonexistent/session-program'"), std::string::npos);
    expectRunningAtEnd = false;
}

// A program started after start-up with notification (here by a shortcut
// key) shows the busy cursor on the root window until the busy time runs
// out, with the program still running. The key is not a Ctrl+Alt+F-key:
// the X server takes those itself (console switch), no client gets them.
TEST_F(LaunchTest, BusyCursorUntilTheBusyTimeRunsOut) {
    // The cursors straight from the X cursor font, in dar-od and here: a
    // theme's watch is animated, so that no single image of it could be
    // compared with what the root shows.
    setenv("XCURSOR_CORE", "1", 1);
    XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    std::string rec = Recorder("keyed");
    // A busy time of 3 s rather than the default 1 s, so that a loaded
    // machine still sees the busy cursor between the key and the time-out.
    const std::string rc = tree->system() + "/en.rar-orud";
    ASSERT_TRUE(WriteFile(rc, ReadFile(rc) + "\n[Variables]\nHourGlassTime = 3000\n"));
    // The user's shortcut-key file, read through the main file's include.
    mkdir((tree->home() + "/.zor").c_str(), 0700);
    WriteFile(tree->home() + "/.zor/keyshortcutrc",
              "[ShortCutKeys]\nCtrl|Alt|b = \"" + rec + "\"\n");
    StartWm({}, {{"XCURSOR_CORE", "1"}});
    // The keys are grabbed once start-up is done.
    ASSERT_TRUE(harness::WaitIdle(x)) << wm->Log();
    const CursorImage watch = FontCursorImage(x.dpy(), XC_watch);
    const CursorImage normal = FontCursorImage(x.dpy(), XC_left_ptr);
    ASSERT_FALSE(watch.pixels.empty()) << "no XFixes";
    ASSERT_NE(watch, normal);
    XWarpPointer(x.dpy(), None, x.root(), 0, 0, 0, 0, 600, 500);
    x.Sync();
    ASSERT_TRUE(WaitUntil([&] { return CurrentCursor(x.dpy()) == normal; }));

    RunResult key = harness::Run({"xdotool", "key", "ctrl+alt+b"}, tree->env(xvfb->display()));
    ASSERT_EQ(key.code, 0) << key.err;
    EXPECT_TRUE(WaitUntil([&] { return CurrentCursor(x.dpy()) == watch; }, std::chrono::seconds(5)))
        << wm->Log();
    std::string out = Output("keyed");
    const std::string pid = Field(out, "pid");
    ASSERT_FALSE(pid.empty()) << wm->Log();
    EXPECT_TRUE(
        WaitUntil([&] { return CurrentCursor(x.dpy()) == normal; }, std::chrono::seconds(10)))
        << wm->Log();
    // The time ran out, not the program.
    EXPECT_EQ(kill(std::stoi(pid), 0), 0);
}

}  // namespace
