// Settings changed by name while dar-od runs, as a settings program sends
// them (duz-ezavez ZORWM_UPDATE_VAL KEY VALUE), seen by a running GTK 3
// program through XSETTINGS and heard through ALSA's file plugin.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <X11/extensions/Xcomposite.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/dialog_probe.h"
#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

namespace {

using harness::ReadFile;
using harness::WaitUntil;

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// An 8-bit mono WAV file at 8000 samples per second.
std::string Wav(const std::string& data) {
    std::string body = "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(8000, 4) + Le(8000, 4) +
                       Le(1, 2) + Le(8, 2) + "data" + Le(static_cast<uint32_t>(data.size()), 4) +
                       data;
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

class LiveSettingsTest : public harness::WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        bin_ = tree->root() + "/bin";
        mkdir(bin_.c_str(), 0755);
    }
    // Replaces the key's line in the system rc file, else adds one.
    void SetSetting(const std::string& key, const std::string& value) {
        ASSERT_TRUE(harness::SetRcVariable(tree->system() + "/en.rar-orud", key, value));
    }
    // The tree's environment with the test's own program folder first.
    harness::Env Env() const {
        harness::Env e = tree->env(xvfb->display());
        e["PATH"] = bin_ + ":" + e["PATH"];
        return e;
    }
    void Update(const std::string& key, const std::string& value) {
        harness::RunResult r =
            harness::Run({DUZ_EZAVEZ_BINARY, "ZORWM_UPDATE_VAL", key, value}, Env());
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // The FIFO is served in order: once a marker key is answered, every
    // command sent before it has been handled.
    void Handled() {
        const std::string key = "SyncMarker" + std::to_string(++markers_);
        Update(key, "x");
        ASSERT_TRUE(wm->WaitForLog("To apply '" + key + "' - restart dar-od")) << wm->Log();
    }
    // Whether the settings are published on the manager's window.
    static bool Published(harness::XClient& c) {
        Window owner = XGetSelectionOwner(c.dpy(), c.atom("_XSETTINGS_S0"));
        if (owner == None) return false;
        Atom type = None;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(c.dpy(), owner, c.atom("_XSETTINGS_SETTINGS"), 0, 1, False,
                           AnyPropertyType, &type, &format, &n, &after, &data);
        if (data) XFree(data);
        return type != None;
    }
    harness::Env GtkEnv() const {
        harness::Env e = tree->env(xvfb->display());
        e["NO_AT_BRIDGE"] = "1";
        e["GDK_BACKEND"] = "x11";
        e["ASAN_OPTIONS"] = "";
        e["UBSAN_OPTIONS"] = "";
        return e;
    }
    std::string bin_;
    int markers_ = 0;
};

// The icon theme and the event-sound switch reach a GTK program that runs
// already; the absent start panel is started only once it is there; the
// next event sound is played.
TEST_F(LiveSettingsTest, IconThemeAndEventSoundsReachARunningGtkProgram) {
    const std::string played = tree->root() + "/played.raw";
    ASSERT_TRUE(harness::WriteFile(
        tree->home() + "/.asoundrc",
        "pcm.!default { type file slave.pcm \"null\" file \"" + played + "\" format \"raw\" }\n"));
    std::string samples(3000, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i % 251);
    const std::string open = tree->root() + "/open.wav";
    ASSERT_TRUE(harness::WriteFile(open, Wav(samples)));
    SetSetting("IconTheme", "\"FirstIcons\"");
    SetSetting("EnableSound", "false");
    SetSetting("OpenSound", "\"" + open + "\"");
    StartWm({}, Env());
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.WaitFor([&] { return Published(c); })) << wm->Log();

    const std::string out = tree->root() + "/gtk.out";
    pid_t gtk = harness::Spawn({"/usr/bin/python3", std::string(DAROD_SOURCE_DIR) +
                                                        "/tests/helpers/gtk_settings_watch.py"},
                               GtkEnv(), out, tree->root() + "/gtk.err");
    ASSERT_GT(gtk, 0);
    auto Printed = [&](const std::string& line) {
        return WaitUntil([&] { return ReadFile(out).find(line + "\n") != std::string::npos; },
                         std::chrono::seconds(20));
    };
    ASSERT_TRUE(Printed("icons=FirstIcons sounds=0"))
        << ReadFile(out) << ReadFile(tree->root() + "/gtk.err");

    // Sounds off: a new window plays nothing.
    Window quiet = c.CreateWindow(10, 10, 200, 100, "quiet");
    c.Map(quiet);
    ASSERT_TRUE(harness::WaitManaged(c, quiet)) << wm->Log();

    // Without the start panel on the PATH nothing is started for it and no
    // error is shown.
    Update("IconTheme", "SecondIcons");
    EXPECT_TRUE(Printed("icons=SecondIcons sounds=0")) << ReadFile(out);
    Handled();
    EXPECT_EQ(harness::FindDialog(c.dpy(), "").body, 0u) << wm->Log();
    // Once it is there, it is asked to quit.
    const std::string panelLog = tree->root() + "/panel.log";
    ASSERT_TRUE(harness::WriteFile(bin_ + "/vud-iradi-dezed",
                                   "#!/bin/sh\necho \"$@\" >> '" + panelLog + "'\n"));
    chmod((bin_ + "/vud-iradi-dezed").c_str(), 0755);
    Update("IconTheme", "ThirdIcons");
    EXPECT_TRUE(Printed("icons=ThirdIcons sounds=0")) << ReadFile(out);
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(panelLog) == "--quit\n"; })) << wm->Log();
    EXPECT_EQ(ReadFile(played), "") << "a sound was played while sounds were off";

    Update("EnableSound", "true");
    EXPECT_TRUE(Printed("icons=ThirdIcons sounds=1")) << ReadFile(out);
    Window heard = c.CreateWindow(300, 10, 200, 100, "heard");
    c.Map(heard);
    ASSERT_TRUE(harness::WaitManaged(c, heard)) << wm->Log();
    // The device writes whole 4096-byte periods, the rest unsigned silence.
    std::string expected = samples;
    expected.resize(4096, '\x80');
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(played) == expected; }))
        << ReadFile(played).size() << " bytes played\n"
        << wm->Log();

    kill(gtk, SIGTERM);
    harness::WaitExit(gtk, std::chrono::seconds(10));
}

// Settings that need a composited server (the switcher, thumbnails), as
// the switcher's own tests use.
class CompositedSettingsTest : public harness::EwmhTest {
protected:
    std::vector<std::string> XvfbArgs() const override {
        return {"-screen", "0", "1024x768x24", "+extension", "Composite", "+extension", "RENDER"};
    }
    void Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        harness::Run(argv, tree->env(xvfb->display()));
    }
    void Activate(Window w) {
        harness::SendToRoot(*x, w, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
        ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == w; })) << wm->Log();
    }
    // An override-redirect window over the frames, other than the dimming.
    bool SwitcherShown() {
        for (Window w : harness::RootStack(*x)) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), w, &a) && a.map_state == IsViewable &&
                a.override_redirect && a.c_class == InputOutput && a.width >= 100 &&
                !(a.width == 1024 && a.height == 768))
                return true;
        }
        return false;
    }
};

// The theme rebuilt with its own name while a switcher exists: the switcher
// made anew shows and chooses as before.
TEST_F(CompositedSettingsTest, TheSwitcherWorksAfterTheThemeIsBuiltAgain) {
    tree->UseShippedTheme();
    Start({"SwitcherMapSpeed = 0"});
    WaitKeymapApplied(*x);
    const Window one = Open("one", {}, {}, 0, 40, 40);
    const Window two = Open("two", {}, {}, 0, 300, 60);
    Activate(one);
    Activate(two);
    Xdotool({"key", "alt+Tab"});
    ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == one; })) << wm->Log();
    const std::string fifo = harness::FifoPath(*tree, xvfb->display());
    ASSERT_TRUE(harness::WriteFifo(fifo, "ZORWM_UPDATE_VAL DecorTheme slate\n"));
    ASSERT_TRUE(harness::WriteFifo(fifo, "ZORWM_UPDATE_VAL ThemeMarker x\n"));
    ASSERT_TRUE(wm->WaitForLog("To apply 'ThemeMarker' - restart dar-od")) << wm->Log();
    Xdotool({"keydown", "alt", "key", "Tab"});
    EXPECT_TRUE(x->WaitFor([&] { return SwitcherShown(); })) << wm->Log();
    Xdotool({"keyup", "alt"});
    EXPECT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == two; })) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown(); }));
}

// A new thumbnail size makes every frame's thumbnail anew: a frame's part
// can be named as an off-screen pixmap only while the frame's subwindows
// are redirected for the thumbnail.
int gXError = 0;
int NoteXError(Display*, XErrorEvent* e) {
    gXError = e->error_code;
    return 0;
}

TEST_F(CompositedSettingsTest, ANewThumbnailSizeMakesTheThumbnailsAnew) {
    Start({"UseComposite = true", "CompositeManager = \"\"", "ThumbSize = 0"});
    const Window client = Open("thumb", {}, {}, 0, 40, 40);
    // The frame's child that holds the client.
    Window part = client;
    while (x->Parent(part) && x->Parent(x->Parent(part)) != x->root()) part = x->Parent(part);
    ASSERT_NE(x->Parent(part), x->root());
    auto Named = [&] {
        x->Sync();
        gXError = 0;
        XErrorHandler old = XSetErrorHandler(NoteXError);
        Pixmap p = XCompositeNameWindowPixmap(x->dpy(), part);
        x->Sync();
        if (!gXError) XFreePixmap(x->dpy(), p);
        x->Sync();
        XSetErrorHandler(old);
        return gXError == 0;
    };
    ASSERT_FALSE(Named());
    ASSERT_TRUE(harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()),
                                   "ZORWM_UPDATE_VAL ThumbSize 120\n"));
    EXPECT_TRUE(x->WaitFor([&] { return Named(); })) << wm->Log();
    // Back to 0: the thumbnails go with their redirection.
    ASSERT_TRUE(harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()),
                                   "ZORWM_UPDATE_VAL ThumbSize 0\n"));
    EXPECT_TRUE(x->WaitFor([&] { return !Named(); })) << wm->Log();
}

}  // namespace
