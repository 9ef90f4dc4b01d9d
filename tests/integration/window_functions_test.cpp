// Window functions run through the FIFO and by keys on real clients:
// choosing the window by class, closing and killing clients, the on-top,
// on-bottom and sticky toggles, focus rotation, and stopping and continuing
// a client's process.
#include <sys/stat.h>
#include <unistd.h>

#include "harness/process.h"
#include "harness/winops.h"

using harness::ChildClient;
using harness::FindClient;
using harness::WinOpsTest;

namespace {

class WindowFunctionsTest : public WinOpsTest {
protected:
    void SetUp() override { WinOpsTest::SetUp(); }
    void Start() { StartWithFifo(); }
    // Binds keys (rc lines "Mods|key = FUNCTION") before the start.
    void BindKeys(const std::string& lines) {
        const std::string text = "\n[ShortCutKeys]\n" + lines;
        for (const std::string& dir : {tree->system(), tree->home() + "/.zor"}) {
            mkdir(dir.c_str(), 0700);
            std::string file = dir + "/keyshortcutrc";
            ASSERT_TRUE(harness::WriteFile(file, harness::ReadFile(file) + text));
        }
    }
    void Key(const char* keys) {
        auto r = harness::Run({"xdotool", "key", keys}, {{"DISPLAY", xvfb->display()}});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void Focus(Window w) {
        Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(w));
        ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == w; }));
    }
    Window WaitClient(const std::string& name) {
        Window w = 0;
        x->WaitFor([&] { return (w = FindClient(*x, name)) != 0 && FrameMapped(w); },
                   std::chrono::seconds(20));
        return w;
    }
};

TEST_F(WindowFunctionsTest, MinimizeNamesTheFirstWindowByClassPrefix) {
    Start();
    Window other = MapWindow(400, 300, 200, 100, "other");
    pid_t xterm = harness::Spawn({"xterm", "-geometry", "40x10+50+50"},
                                 {{"DISPLAY", xvfb->display()}}, "/dev/null", "/dev/null");
    ASSERT_GT(xterm, 0);
    Window term = WaitClient("xterm");
    ASSERT_NE(term, 0u) << wm->Log();
    // "other" has the focus; the argument picks the terminal.
    Send("ZORWM_MINIMIZE xter");
    EXPECT_TRUE(x->WaitFor([&] { return HasState(term, "_NET_WM_STATE_HIDDEN"); }));
    EXPECT_TRUE(FrameMapped(other));
    EXPECT_FALSE(HasState(other, "_NET_WM_STATE_HIDDEN"));
    // The class name matches too.
    Send("ZORWM_RESTORE XTe");
    EXPECT_TRUE(x->WaitFor([&] { return FrameMapped(term); }));
    kill(xterm, SIGTERM);
    harness::WaitExit(xterm, std::chrono::seconds(5));
}

TEST_F(WindowFunctionsTest, CloseAsksPoliteClientsAndKillsTheOthersKillDisconnects) {
    Start();
    ChildClient polite(xvfb->display(), "polite", true);
    ChildClient rude(xvfb->display(), "rude", false);
    ChildClient victim(xvfb->display(), "victim", true);
    ASSERT_NE(WaitClient("polite"), 0u);
    ASSERT_NE(WaitClient("rude"), 0u);
    ASSERT_NE(WaitClient("victim"), 0u);

    Send("ZORWM_CLOSE polite");
    EXPECT_TRUE(harness::WaitUntil([&] { return polite.deleteMessages() == 1; }));
    EXPECT_EQ(polite.WaitExit(200), -1) << "a client that can close itself is not killed";

    Send("ZORWM_CLOSE rude");
    EXPECT_EQ(rude.WaitExit(10000), 3) << "the client without WM_DELETE_WINDOW is disconnected";
    EXPECT_EQ(rude.deleteMessages(), 0);

    Send("ZORWM_KILL victim");
    EXPECT_EQ(victim.WaitExit(10000), 3);
    EXPECT_EQ(victim.deleteMessages(), 0);
}

TEST_F(WindowFunctionsTest, TogglesSetTheEwmhStates) {
    Start();
    Window w = MapWindow(100, 100, 200, 150, "toggle");
    struct Case {
        const char* function;
        const char* state;
    } cases[] = {{"ZORWM_TOGGLE_ONTOP", "_NET_WM_STATE_ABOVE"},
                 {"ZORWM_TOGGLE_ONBOTTOM", "_NET_WM_STATE_BELOW"},
                 {"ZORWM_TOGGLE_STICKY", "_NET_WM_STATE_STICKY"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Send(std::string(c.function) + " toggle");
        EXPECT_TRUE(x->WaitFor([&] { return HasState(w, c.state); }));
        Send(std::string(c.function) + " toggle");
        EXPECT_TRUE(x->WaitFor([&] { return !HasState(w, c.state); }));
    }
    // On bottom after on top: the window is no longer above.
    Send("ZORWM_TOGGLE_ONTOP toggle");
    ASSERT_TRUE(x->WaitFor([&] { return HasState(w, "_NET_WM_STATE_ABOVE"); }));
    Send("ZORWM_TOGGLE_ONBOTTOM toggle");
    EXPECT_TRUE(x->WaitFor([&] { return HasState(w, "_NET_WM_STATE_BELOW"); }));
}

TEST_F(WindowFunctionsTest, ChangeWinRotatesTheActiveWindow) {
    Start();
    Window a = MapWindow(100, 100, 200, 150, "rota");
    Window b = MapWindow(300, 200, 200, 150, "rotb");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(b));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == b; })) << ActiveWindow();
    Send("ZORWM_CHANGE_WIN");
    EXPECT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; })) << ActiveWindow();
    Send("ZORWM_CHANGE_WIN");
    EXPECT_TRUE(x->WaitFor([&] { return ActiveWindow() == b; })) << ActiveWindow();
}

TEST_F(WindowFunctionsTest, StopAndContinueTheClientProcessByKey) {
    // Ctrl+Alt+s stops the focused window's client a second later and
    // continues it at once.
    BindKeys("Ctrl|Alt|s = ZORWM_STOP_CONT\n");
    Start();
    ChildClient child(xvfb->display(), "frozen", true);
    Window w = WaitClient("frozen");
    ASSERT_NE(w, 0u);
    Focus(w);
    auto key = [&] { Key("ctrl+alt+s"); };
    auto running = [&] { return child.ProcState() == 'S' || child.ProcState() == 'R'; };
    ASSERT_TRUE(harness::WaitUntil(running));

    // Two presses within the delay stop it once (one xdotool run, so that
    // they come milliseconds apart however loaded the machine is).
    {
        auto r = harness::Run({"xdotool", "key", "ctrl+alt+s", "ctrl+alt+s"},
                              {{"DISPLAY", xvfb->display()}});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    ASSERT_TRUE(
        harness::WaitUntil([&] { return child.ProcState() == 'T'; }, std::chrono::seconds(5)))
        << child.ProcState() << "\n"
        << wm->Log();
    usleep(1500 * 1000);  // past the second press's delay: it must not continue it
    EXPECT_EQ(child.ProcState(), 'T');

    key();
    EXPECT_TRUE(harness::WaitUntil(running, std::chrono::seconds(5))) << child.ProcState();
}

TEST_F(WindowFunctionsTest, RunOneMoreStartsTheCommandWordsAsTheyAre) {
    // WM_COMMAND is the client's: its words reach the program unchanged and
    // nothing in them is run by a shell.
    BindKeys("Ctrl|Alt|r = ZORWM_RUN_ONE_MORE\n");
    Start();
    harness::TempDir dir;
    const std::string spaced = dir / "two words";
    const std::string injected = dir / "injected";
    ChildClient child(
        xvfb->display(), "again", true,
        {"/usr/bin/touch", spaced, dir / "x; touch " + injected, "$(touch " + injected + ")"});
    Window w = WaitClient("again");
    ASSERT_NE(w, 0u);
    Focus(w);
    Key("ctrl+alt+r");
    EXPECT_TRUE(harness::WaitUntil([&] { return access(spaced.c_str(), F_OK) == 0; })) << wm->Log();
    EXPECT_TRUE(harness::WaitUntil(
        [&] { return access((dir / "x; touch " + injected).c_str(), F_OK) != 0; }));
    EXPECT_NE(access(injected.c_str(), F_OK), 0) << "a word of WM_COMMAND ran in a shell";
}

TEST_F(WindowFunctionsTest, RunOneMoreLeavesFieldCodesInTheWordsAlone) {
    // A word that looks like a desktop-entry field code is the client's
    // word too: it is neither filled in nor does it cut the command.
    BindKeys("Ctrl|Alt|r = ZORWM_RUN_ONE_MORE\n");
    Start();
    harness::TempDir dir;
    const std::string marked = dir / "marked";
    ChildClient child(
        xvfb->display(), "codes", true,
        {"/bin/sh", "-c", "echo \"$0\" > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"", "%u", marked});
    Window w = WaitClient("codes");
    ASSERT_NE(w, 0u);
    Focus(w);
    Key("ctrl+alt+r");
    EXPECT_TRUE(harness::WaitUntil([&] { return access(marked.c_str(), F_OK) == 0; })) << wm->Log();
    EXPECT_EQ(harness::ReadFile(marked), "%u\n");
}

}  // namespace
