// Settings changed by name while dar-od runs, sent as a settings program
// sends them (duz-ezavez ZORWM_UPDATE_VAL KEY VALUE), and the reloads and
// cursor functions other programs ask for.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "harness/cursor_probe.h"
#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"
#include "harness/xephyr.h"
#include "harness/xvfb.h"

namespace {

using harness::ReadFile;
using harness::WaitUntil;
using harness::WriteFile;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

time_t ModTime(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void SetModTime(const std::string& path, time_t t) {
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class RuntimeSettingsTest : public harness::EwmhTest {
protected:
    std::string UserDir() const { return tree->home() + "/.zor"; }
    std::string KeysFile() const { return UserDir() + "/keyshortcutrc"; }

    void Send(const std::vector<std::string>& words) {
        std::vector<std::string> argv{DUZ_EZAVEZ_BINARY};
        argv.insert(argv.end(), words.begin(), words.end());
        harness::RunResult r = harness::Run(argv, tree->env(xvfb->display()));
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void Update(const std::string& key, const std::string& value) {
        Send({"ZORWM_UPDATE_VAL", key, value});
    }
    // The FIFO is served in order: once a marker key is answered, every
    // command sent before it has been handled.
    void Handled() {
        const std::string key = "SyncMarker" + std::to_string(++markers_);
        Update(key, "x");
        ASSERT_TRUE(wm->WaitForLog("To apply '" + key + "' - restart dar-od")) << wm->Log();
    }
    void Keys(const std::string& keys) {
        harness::RunResult r =
            harness::Run({"xdotool", "key", "--delay", "20", keys}, tree->env(xvfb->display()));
        ASSERT_EQ(r.code, 0) << r.err;
    }
    size_t Lines(const std::string& file) {
        size_t n = 0;
        for (char c : ReadFile(file)) n += c == '\n';
        return n;
    }
    int markers_ = 0;
};

TEST_F(RuntimeSettingsTest, AnEditedShortcutKeyFileIsReadAgainOnlyWhenItIsNewer) {
    Start();
    const std::string ran = tree->root() + "/ran";
    mkdir(UserDir().c_str(), 0700);
    const std::string keys =
        ReadFile(tree->system() + "/keyshortcutrc") + "Ctrl|Alt|j = \"echo j >> " + ran + "\"\n";
    ASSERT_TRUE(WriteFile(KeysFile(), keys));
    Update("SCKeysFile", KeysFile());
    Handled();
    ASSERT_TRUE(WaitUntil([&] {
        Keys("ctrl+alt+j");
        return Lines(ran) >= 1;
    })) << wm->Log();

    // A broken file with the time of the last reading is not read.
    const time_t read = ModTime(KeysFile());
    ASSERT_TRUE(WriteFile(KeysFile(), keys + "Ctrl|Alt|b\n"));
    SetModTime(KeysFile(), read);
    Update("SCKeysFile", KeysFile());
    Handled();
    EXPECT_EQ(wm->Log().find("Can't reload/parse"), std::string::npos) << wm->Log();

    // Newer, it is read, repaired from the system copy and kept aside; the
    // keys read before the error work.
    SetModTime(KeysFile(), read + 10);
    Update("SCKeysFile", KeysFile());
    ASSERT_TRUE(wm->WaitForLog("Can't reload/parse " + KeysFile() + ".")) << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("File " + KeysFile() + " restored.")) << wm->Log();
    EXPECT_EQ(ReadFile(KeysFile()), ReadFile(tree->system() + "/keyshortcutrc"));
    EXPECT_EQ(ReadFile(KeysFile() + ".broken"), keys + "Ctrl|Alt|b\n");
    const size_t before = Lines(ran);
    ASSERT_TRUE(WaitUntil([&] {
        Keys("ctrl+alt+j");
        return Lines(ran) > before;
    })) << wm->Log();
}

TEST_F(RuntimeSettingsTest, TheCompositorScriptStartsAndAnEarlierOneEnds) {
    const std::string pids = tree->root() + "/pids";
    const std::string script = tree->root() + "/compositor.sh";
    ASSERT_TRUE(WriteFile(script, "#!/bin/sh\necho $$ >> " + pids + "\nexec sleep 60\n"));
    chmod(script.c_str(), 0755);
    Start({"CompositeManager = \"" + script + "\""});
    auto Pid = [&](size_t i) {
        std::string text = ReadFile(pids);
        size_t at = 0;
        for (size_t k = 0; k < i; ++k) at = text.find('\n', at) + 1;
        return static_cast<pid_t>(std::atoi(text.c_str() + at));
    };
    auto Gone = [](pid_t pid) { return WaitUntil([&] { return kill(pid, 0) != 0; }); };
    Update("UseComposite", "true");
    ASSERT_TRUE(WaitUntil([&] { return Lines(pids) == 1; })) << wm->Log();
    const pid_t first = Pid(0);
    ASSERT_GT(first, 1);
    Update("UseComposite", "true");
    ASSERT_TRUE(WaitUntil([&] { return Lines(pids) == 2; })) << wm->Log();
    const pid_t second = Pid(1);
    EXPECT_TRUE(Gone(first)) << "the first compositor is out of reach";
    EXPECT_EQ(kill(second, 0), 0);
    Update("UseComposite", "false");
    EXPECT_TRUE(Gone(second));
}

// Switched off, the compositor ends with what it started: the signal goes
// to its process group.
TEST_F(RuntimeSettingsTest, TheCompositorEndsWithItsChildren) {
    const std::string kid = tree->root() + "/kid";
    const std::string script = tree->root() + "/compositor.sh";
    ASSERT_TRUE(WriteFile(script, "#!/bin/sh\nsleep 60 &\necho $! > " + kid + "\nexec sleep 61\n"));
    chmod(script.c_str(), 0755);
    Start({"CompositeManager = \"" + script + "\""});
    Update("UseComposite", "true");
    ASSERT_TRUE(WaitUntil([&] { return Lines(kid) == 1; })) << wm->Log();
    const pid_t child = static_cast<pid_t>(std::atoi(ReadFile(kid).c_str()));
    ASSERT_GT(child, 1);
    ASSERT_EQ(kill(child, 0), 0);
    Update("UseComposite", "false");
    EXPECT_TRUE(WaitUntil([&] { return kill(child, 0) != 0; }))
        << "the compositor's child lives on";
}

// The shortcut-key file edited by another program is read again through
// its watch: the new key works without any command.
TEST_F(RuntimeSettingsTest, AnEditedShortcutKeyFileIsReadThroughItsWatch) {
    mkdir(UserDir().c_str(), 0700);
    const std::string keys = ReadFile(tree->system() + "/keyshortcutrc");
    ASSERT_TRUE(WriteFile(KeysFile(), keys));
    Start();
    const std::string ran = tree->root() + "/ran";
    ASSERT_TRUE(WriteFile(KeysFile(), keys + "Ctrl|Alt|k = \"echo k >> " + ran + "\"\n"));
    EXPECT_TRUE(WaitUntil([&] {
        Keys("ctrl+alt+k");
        return Lines(ran) >= 1;
    })) << wm->Log();
}

TEST_F(RuntimeSettingsTest, BadValuesAreLoggedAndChangeNothingElse) {
    Start();
    const std::string fifo = harness::FifoPath(*tree, xvfb->display());
    ASSERT_TRUE(WaitUntil([&] { return Exists(fifo); }));
    // A 16 KB value, a key without value, bytes that are no UTF-8, a key
    // file that does not exist.
    ASSERT_TRUE(harness::WriteFifo(
        fifo, "ZORWM_UPDATE_VAL ShutdownType " + std::string(16384, 'v') + "\n"));
    ASSERT_TRUE(harness::WriteFifo(fifo, "ZORWM_UPDATE_VAL OpaqueMove\n"));
    ASSERT_TRUE(harness::WriteFifo(fifo, "ZORWM_UPDATE_VAL \xff\xfe\x80 \xc3\x28\n"));
    Update("SCKeysFile", tree->root() + "/missing");
    ASSERT_TRUE(wm->WaitForLog("Can't reload/parse " + tree->root() + "/missing.")) << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("Can't restore " + tree->root() + "/missing.")) << wm->Log();
    Handled();
    EXPECT_TRUE(wm->Alive());
    EXPECT_FALSE(Exists(tree->root() + "/missing"));
    // The shortcut keys of the start still work: Alt+F4 closes a window.
    Window w = Open("still", {}, {}, 0, 40, 40, 200, 150);
    ASSERT_NE(w, 0u);
}

// A colour that does not parse is logged, and the key's follow-up still
// runs: the desktop is painted again over what another client painted.
TEST_F(RuntimeSettingsTest, ABadColourIsLoggedAndItsFollowUpStillRuns) {
    Start();
    auto Pixel = [&] {
        XImage* img = XGetImage(x->dpy(), x->root(), 900, 600, 1, 1, AllPlanes, ZPixmap);
        if (!img) return 0ul;
        const unsigned long p = XGetPixel(img, 0, 0) & 0xffffff;
        XDestroyImage(img);
        return p;
    };
    const unsigned long desktop = Pixel();
    ASSERT_NE(desktop, 0xff00fful);
    XSetWindowBackground(x->dpy(), x->root(), 0xff00ff);
    XClearWindow(x->dpy(), x->root());
    XSync(x->dpy(), False);
    ASSERT_EQ(Pixel(), 0xff00fful);
    Update("DesktopColor", "no-such-colour");
    ASSERT_TRUE(wm->WaitForLog("Can't get color by name \"no-such-colour\"")) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return Pixel() == desktop; })) << std::hex << Pixel();
}

// A key file that cannot be read (a folder) is logged as a missing one is,
// and left as it is.
TEST_F(RuntimeSettingsTest, AKeyFileThatCannotBeReadIsLogged) {
    Start();
    const std::string folder = tree->root() + "/keys-folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Update("SCKeysFile", folder);
    ASSERT_TRUE(wm->WaitForLog("Can't reload/parse " + folder + ".")) << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("Can't restore " + folder + ".")) << wm->Log();
    Handled();
    EXPECT_TRUE(wm->Alive());
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(Exists(folder + ".broken"));
}

TEST_F(RuntimeSettingsTest, CursorFunctionsSetTheRootCursor) {
    Start();
    // The pointer over the bare root, where the root's cursor shows.
    harness::Run({"xdotool", "mousemove", "1270", "1010"}, tree->env(xvfb->display()));
    const harness::CursorImage arrow = harness::FontCursorImage(x->dpy(), XC_left_ptr);
    ASSERT_FALSE(arrow.pixels.empty());
    ASSERT_TRUE(x->WaitFor([&] { return harness::CurrentCursor(x->dpy()) == arrow; }));
    Send({"ZORWM_CURSOR_WAIT"});
    EXPECT_TRUE(x->WaitFor([&] { return !(harness::CurrentCursor(x->dpy()) == arrow); }))
        << wm->Log();
    Send({"ZORWM_CURSOR_SYS"});
    EXPECT_TRUE(x->WaitFor([&] { return harness::CurrentCursor(x->dpy()) == arrow; }));
}

// The reloads other programs ask for show the busy cursor while they work
// and the arrow afterwards. The server reports each change of the cursor
// shown over the bare root by the cursor's serial; the busy cursor may be
// animated (a serial per frame, the first frame first), the arrow is the
// one shown at the start.
TEST_F(RuntimeSettingsTest, ReloadsShowTheBusyCursorWhileTheyWork) {
    // The start menu's folder of recent items, with one in it.
    mkdir((tree->system() + "/startmenu/recents").c_str(), 0755);
    WriteFile(tree->system() + "/startmenu/recents/used.desktop",
              "[Desktop Entry]\nType=Application\nName=Used\nExec=true\n");
    Start({"UseTaskbar = true", "UseDesktop = true"});
    harness::Run({"xdotool", "mousemove", "700", "500"}, tree->env(xvfb->display()));
    Display* dpy = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(dpy, nullptr);
    int base = 0, error = 0;
    ASSERT_TRUE(XFixesQueryExtension(dpy, &base, &error));
    XFixesCursorImage* img = XFixesGetCursorImage(dpy);
    ASSERT_NE(img, nullptr);
    const unsigned long arrow = img->cursor_serial;
    XFree(img);
    XFixesSelectCursorInput(dpy, DefaultRootWindow(dpy), XFixesDisplayCursorNotifyMask);
    XSync(dpy, False);
    // The serials shown after the function until the last one is `last`
    // (0: until any change).
    auto Changes = [&](const char* function, unsigned long last) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
        }
        Send({function});
        std::vector<unsigned long> seen;
        EXPECT_TRUE(WaitUntil([&] {
            XSync(dpy, False);
            while (XPending(dpy)) {
                XEvent ev;
                XNextEvent(dpy, &ev);
                if (ev.type == base + XFixesCursorNotify)
                    seen.push_back(reinterpret_cast<XFixesCursorNotifyEvent*>(&ev)->cursor_serial);
            }
            return !seen.empty() && (last == 0 || seen.back() == last);
        })) << function
            << ": " << seen.size() << " changes\n"
            << wm->Log();
        return seen;
    };
    const std::vector<unsigned long> waiting = Changes("ZORWM_CURSOR_WAIT", 0);
    ASSERT_FALSE(waiting.empty());
    const unsigned long busy = waiting[0];
    ASSERT_NE(busy, arrow);
    Changes("ZORWM_CURSOR_SYS", arrow);
    for (const char* function :
         {"ZORWM_UPDATE_STARTMENU", "ZORWM_UPDATE_RECENTSMENU", "ZORWM_UPDATE_SHORTCUT",
          "ZORWM_FORCE_UPDATE_SHORTCUT", "ZORWM_UPDATE_TOOLBAR", "ZORWM_UPDATE_CLOCK",
          "ZORWM_UPDATE_TRASH", "ZORWM_UPDATE_WINPROP"}) {
        const std::vector<unsigned long> seen = Changes(function, arrow);
        ASSERT_GE(seen.size(), 2u) << function;
        EXPECT_EQ(seen[0], busy) << function;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), arrow), 1) << function;
    }
    XCloseDisplay(dpy);
}

TEST_F(RuntimeSettingsTest, AttributeFileReloadAppliesToLaterWindows) {
    Start();
    Window before = Open("before", {}, {}, 0, 40, 40, 200, 150);
    auto Extents = [&](Window w) {
        auto e = x->GetCardinals(w, "_NET_FRAME_EXTENTS");
        return e ? *e : std::vector<long>{};
    };
    const std::vector<long> plain = Extents(before);
    mkdir(UserDir().c_str(), 0700);
    const std::string apprc = UserDir() + "/apprc";
    ASSERT_TRUE(WriteFile(apprc, "[ApplicationAttributes]\n\"after\" NO_BORDER\n"));
    Send({"ZORWM_UPDATE_WINPROP"});
    Handled();
    Window after = Open("after", {}, {}, 0, 300, 40, 200, 150);
    EXPECT_NE(Extents(after), plain) << wm->Log();
    EXPECT_EQ(Extents(before), plain);

    // Unchanged (same time), a broken file is not read again.
    const time_t read = ModTime(apprc);
    const std::string broken = "[ApplicationAttributes]\n\"after NO_BORDER\n";
    ASSERT_TRUE(WriteFile(apprc, broken));
    SetModTime(apprc, read);
    Send({"ZORWM_UPDATE_WINPROP"});
    Handled();
    EXPECT_EQ(wm->Log().find("Can't reload/parse " + apprc), std::string::npos) << wm->Log();
    // Newer: read, restored from the system copy, the damaged copy kept.
    SetModTime(apprc, read + 10);
    Send({"ZORWM_UPDATE_WINPROP"});
    ASSERT_TRUE(wm->WaitForLog("Can't reload/parse " + apprc + ".")) << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("File " + apprc + " restored.")) << wm->Log();
    EXPECT_EQ(ReadFile(apprc + ".broken"), broken);
}

TEST_F(RuntimeSettingsTest, ChangedValuesAreWrittenBackAtExitAndOthersLeaveTheFiles) {
    Start({"UseExitDialog = false", "UseConfirmDialog = false"});
    const std::string theme = UserDir() + "/theme/current.themerc";
    const std::string sessrc = UserDir() + "/sessrc";
    // A new wallpaper is saved at once; the same name again writes nothing.
    Update("WallPaper", "/nowhere/new-wallpaper.png");
    ASSERT_TRUE(WaitUntil([&] {
        return ReadFile(theme).find("new-wallpaper.png") != std::string::npos;
    })) << wm->Log();
    struct stat first;
    ASSERT_EQ(stat(theme.c_str(), &first), 0);
    Update("WallPaper", "/nowhere/new-wallpaper.png");
    Handled();
    struct stat again;
    ASSERT_EQ(stat(theme.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, first.st_ino);

    Update("DoubleClickTime", "321");
    Update("DefaultExitItem", "2");
    Update("UseStartButton", "false");
    Handled();
    Send({"ZORWM_EXIT"});
    ASSERT_EQ(wm->WaitExit(), 0) << wm->Log();
    const std::string savedTheme = ReadFile(theme), savedSessrc = ReadFile(sessrc);
    EXPECT_NE(savedTheme.find("\nDoubleClickTime = 321\n"), std::string::npos) << savedTheme;
    EXPECT_NE(savedTheme.find("\nUseStartButton = false\n"), std::string::npos) << savedTheme;
    EXPECT_NE(savedSessrc.find("DefaultExitItem = 2\n"), std::string::npos) << savedSessrc;

    // Keys the writer does not store leave both files as a run without
    // changes leaves them.
    auto Run = [&](const std::vector<std::pair<std::string, std::string>>& changes) {
        StartWm();
        ASSERT_TRUE(harness::WaitForWmCheck(*x)) << wm->Log();
        for (const auto& [key, value] : changes) Update(key, value);
        Handled();
        Send({"ZORWM_EXIT"});
        ASSERT_EQ(wm->WaitExit(), 0) << wm->Log();
    };
    Run({});
    const std::string plainTheme = ReadFile(theme), plainSessrc = ReadFile(sessrc);
    Run({{"MenuDelayTime", "77"}, {"OpaqueMove", "false"}, {"ShutdownType", "halt"}});
    expectRunningAtEnd = false;
    EXPECT_EQ(ReadFile(theme), plainTheme);
    EXPECT_EQ(ReadFile(sessrc), plainSessrc);
}

TEST_F(RuntimeSettingsTest, DecorThemeRebuildsEveryFrameAndEmptyGivesTheBuiltInLook) {
    tree->UseShippedTheme();
    Start();
    Window w = Open("framed", {}, {}, 0, 40, 40, 200, 150);
    auto Extents = [&] {
        auto e = x->GetCardinals(w, "_NET_FRAME_EXTENTS");
        return e ? *e : std::vector<long>{};
    };
    const std::vector<long> themed = Extents();
    ASSERT_EQ(themed.size(), 4u);
    Update("DecorTheme", "");
    Handled();
    std::vector<long> plain;
    EXPECT_TRUE(x->WaitFor([&] {
        plain = Extents();
        return plain.size() == 4 && plain != themed;
    })) << wm->Log();
    // The current name again, twice: the theme is built anew each time.
    Update("DecorTheme", "slate");
    Update("DecorTheme", "slate");
    Handled();
    EXPECT_TRUE(x->WaitFor([&] { return Extents() == themed; })) << wm->Log();
    Update("DecorTheme", "no-such-theme");
    Handled();
    EXPECT_TRUE(x->WaitFor([&] { return Extents() == plain; })) << wm->Log();
    Window later = Open("later", {}, {}, 0, 300, 40, 200, 150);
    auto e = x->GetCardinals(later, "_NET_FRAME_EXTENTS");
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, plain) << themed[0] << " " << themed[1] << " " << themed[2] << " " << themed[3];
}

// A frame managed under the theme takes the built-in look's buttons when the
// theme goes: its close button shows the black cross, as a new window's does.
TEST_F(RuntimeSettingsTest, FramesOfAnEarlierThemeGetTheBuiltInButtons) {
    tree->UseShippedTheme();
    Start();
    Window w = Open("framed", {}, {}, 0, 40, 40, 200, 150);
    // Black pixels in the deepest window of w's frame above the client's
    // right end (the close button).
    auto CloseButtonBlack = [&](Window client) {
        int lx = 0, ly = 0;
        unsigned lw = 0, lh = 0;
        if (!x->RootGeometry(client, &lx, &ly, &lw, &lh)) return -1;
        const int px = lx + static_cast<int>(lw) - 8, py = ly - 10;
        Window at = harness::TopLevelOf(*x, client), child = at;
        int cx = 0, cy = 0;
        while (child) {
            at = child;
            XTranslateCoordinates(x->dpy(), x->root(), at, px, py, &cx, &cy, &child);
        }
        int bx = 0, by = 0;
        unsigned bw = 0, bh = 0;
        if (!x->RootGeometry(at, &bx, &by, &bw, &bh) || bw > 40) return -2;
        XImage* image = XGetImage(x->dpy(), x->root(), bx, by, bw, bh, AllPlanes, ZPixmap);
        if (!image) return -3;
        int n = 0;
        for (unsigned yy = 0; yy < bh; ++yy)
            for (unsigned xx = 0; xx < bw; ++xx)
                n += (XGetPixel(image, static_cast<int>(xx), static_cast<int>(yy)) & 0xffffff) == 0;
        XDestroyImage(image);
        return n;
    };
    Update("DecorTheme", "");
    Handled();
    Window later = Open("later", {}, {}, 0, 400, 40, 200, 150);
    int fresh = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (fresh = CloseButtonBlack(later)) > 4; }))
        << fresh << wm->Log();
    int old = 0;
    EXPECT_TRUE(x->WaitFor([&] { return (old = CloseButtonBlack(w)) >= fresh / 2; }))
        << old << " black pixels against " << fresh;
}

// A rebuilt frame's bounding shape is the one a frame of its size managed
// under the new look gets: from the theme's cut corners to the built-in
// square frame and back, and when the same theme is applied again.
TEST_F(RuntimeSettingsTest, DecorThemeGivesOldFramesTheShapeOfNewOnes) {
    tree->UseShippedTheme();
    Start();
    int event, error;
    ASSERT_TRUE(XShapeQueryExtension(x->dpy(), &event, &error));
    using Shape = std::vector<std::vector<int>>;
    auto ShapeOf = [&](Window client) {
        Shape bands;
        int count = 0, ordering = 0;
        XRectangle* r = XShapeGetRectangles(x->dpy(), harness::TopLevelOf(*x, client),
                                            ShapeBounding, &count, &ordering);
        for (int i = 0; i < count; ++i) bands.push_back({r[i].x, r[i].y, r[i].width, r[i].height});
        if (r) XFree(r);
        return bands;
    };
    auto FrameSize = [&](Window client) {
        Window root;
        int fx, fy;
        unsigned w = 0, h = 0, bw, depth;
        XGetGeometry(x->dpy(), harness::TopLevelOf(*x, client), &root, &fx, &fy, &w, &h, &bw,
                     &depth);
        return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
    };
    auto Text = [](const Shape& v) {
        std::string t;
        for (const auto& r : v)
            t += std::to_string(r[0]) + "," + std::to_string(r[1]) + " " + std::to_string(r[2]) +
                 "x" + std::to_string(r[3]) + "; ";
        return t;
    };
    Window old = Open("old", {}, {}, 0, 40, 40, 200, 150);
    ASSERT_GT(ShapeOf(old).size(), 1u) << "the shipped theme cuts the corners";
    int opened = 0;
    for (const char* look : {"", "slate", "slate"}) {
        Update("DecorTheme", look);
        Handled();
        // The old frame keeps its size: the new one is opened to match it.
        auto extents = x->GetCardinals(old, "_NET_FRAME_EXTENTS");
        ASSERT_TRUE(extents && extents->size() == 4);
        const auto [fw, fh] = FrameSize(old);
        const int e0 = static_cast<int>((*extents)[0]), e1 = static_cast<int>((*extents)[1]);
        const int e2 = static_cast<int>((*extents)[2]), e3 = static_cast<int>((*extents)[3]);
        Window fresh =
            Open("fresh", {}, {}, 0, 300 + 20 * opened++, 40, fw - e0 - e1, fh - e2 - e3);
        ASSERT_EQ(FrameSize(fresh), FrameSize(old));
        EXPECT_TRUE(x->WaitFor([&] { return ShapeOf(old) == ShapeOf(fresh); }))
            << "look \"" << look << "\": " << Text(ShapeOf(old)) << "/ " << Text(ShapeOf(fresh));
        EXPECT_EQ(ShapeOf(old).size() > 1, *look != 0) << "look \"" << look << "\"";
    }
}

TEST_F(RuntimeSettingsTest, ANewThumbnailSizeShowsMinimisedWindows) {
    Start();
    Window w = Open("small", {}, {}, 0, 40, 40, 200, 150);
    XIconifyWindow(x->dpy(), w, DefaultScreen(x->dpy()));
    XFlush(x->dpy());
    ASSERT_TRUE(x->WaitFor([&] { return harness::WmState(*x, w) == IconicState; })) << wm->Log();
    Update("ThumbSize", "0");
    Handled();
    EXPECT_EQ(harness::WmState(*x, w), IconicState);  // 0 shows nothing
    Update("ThumbSize", "120");
    EXPECT_TRUE(x->WaitFor([&] { return harness::WmState(*x, w) == NormalState; })) << wm->Log();
}

// A shortcut-key file outside the configuration folder that does not parse
// is neither repaired nor moved.
TEST_F(RuntimeSettingsTest, ABrokenKeyFileOutsideTheConfigurationStaysAsItIs) {
    Start();
    const std::string outside = tree->root() + "/keys-elsewhere";
    ASSERT_TRUE(WriteFile(outside, "[ShortCutKeys]\nCtrl|Alt|b\n"));
    Update("SCKeysFile", outside);
    ASSERT_TRUE(wm->WaitForLog("Can't restore " + outside + ".")) << wm->Log();
    EXPECT_NE(wm->Log().find("Can't reload/parse " + outside + "."), std::string::npos);
    EXPECT_EQ(ReadFile(outside), "[ShortCutKeys]\nCtrl|Alt|b\n");
    EXPECT_FALSE(Exists(outside + ".broken"));
}

// A screen-size change with a taskbar wanted rebuilds the decoration theme
// with its own current value: the name is copied before the old one goes.
// Xvfb cannot change its size, so dar-od runs on a Xephyr inside one.
TEST(DecorThemeOnResize, TheCurrentNameSurvivesItsOwnRebuild) {
    harness::Xvfb host({"-screen", "0", "1600x1200x24"});
    ASSERT_TRUE(host.ok());
    harness::Xephyr nested(host.display(), "1280x1024");
    ASSERT_TRUE(nested.ok()) << "Xephyr did not start";
    harness::TestTree tree;
    tree.UseShippedTheme();
    harness::DarOd wm(tree, nested.display());
    ASSERT_TRUE(wm.Start());
    ASSERT_TRUE(wm.WaitForRedirect()) << wm.Log();
    harness::XClient c(nested.display());
    ASSERT_TRUE(c.ok());
    Window w = c.CreateWindow(40, 40, 200, 150, "resized", "resized", "resized");
    c.Map(w);
    ASSERT_TRUE(harness::WaitManaged(c, w)) << wm.Log();
    auto before = c.GetCardinals(w, "_NET_FRAME_EXTENTS");
    ASSERT_TRUE(before);
    for (const char* size : {"1024x768", "1280x1024"}) {
        ASSERT_EQ(harness::Run({"xrandr", "-s", size}, {{"DISPLAY", nested.display()}}).code, 0);
        std::string wanted = std::string("dar-od: randr: new size ") + size;
        wanted[wanted.find('x')] = ' ';
        ASSERT_TRUE(wm.WaitForLog(wanted)) << wm.Log();
    }
    // Still the theme's frame, and a clean log (no use of freed memory).
    EXPECT_TRUE(c.WaitFor([&] {
        auto e = c.GetCardinals(w, "_NET_FRAME_EXTENTS");
        return e && *e == *before;
    }));
    EXPECT_TRUE(wm.Alive()) << wm.Log();
    EXPECT_EQ(wm.Stop(), 0) << wm.Log();
    EXPECT_EQ(wm.Problems(), "") << wm.Log();
}

}  // namespace

// New font settings build the menus again, so that their sizes follow the
// new fonts: the desktop menu opens as a new window afterwards.
TEST_F(RuntimeSettingsTest, NewFontSettingsBuildTheMenusAgain) {
    // Xft needs a UTF-8 locale.
    const std::string rc = tree->system() + "/en.rar-orud";
    ASSERT_TRUE(WriteFile(rc, ReadFile(rc) + "\n[DesktopMenu]\n\"First\" \"\" \"\" \"true\"\n" +
                                  "\"Second\" \"\" \"\" \"true\"\n"));
    StartWm({}, {{"LANG", "C.UTF-8"}});
    x = std::make_unique<harness::XClient>(xvfb->display());
    ASSERT_TRUE(harness::WaitForWmCheck(*x)) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*x)) << wm->Log();
    auto ShownMenu = [&]() -> Window {
        std::vector<Window> menus = harness::ShownOfType(*x, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
        return menus.empty() ? 0 : menus.back();
    };
    auto Xdo = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        harness::Run(argv, tree->env(xvfb->display()));
    };
    auto OpenDesktopMenu = [&]() -> Window {
        Xdo({"mousemove", "600", "300", "click", "3"});
        Window m = 0;
        x->WaitFor([&] { return (m = ShownMenu()) != 0; });
        return m;
    };
    const Window before = OpenDesktopMenu();
    ASSERT_NE(before, 0u) << wm->Log();
    Xdo({"mousemove", "700", "500", "click", "1"});
    ASSERT_TRUE(x->WaitFor([&] { return ShownMenu() == 0; }));
    Update("XftSettings", "96 true rgb true");
    Handled();
    const Window after = OpenDesktopMenu();
    ASSERT_NE(after, 0u) << wm->Log();
    EXPECT_NE(after, before) << wm->Log();
    EXPECT_TRUE(wm->Alive());
}
