// The keyboard switcher's pieces: layout names, the server configuration's
// toggle option, the switch combinations and the column swapping, and a
// 4-column keymap loaded through xmodmap on a private server.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "harness/process.h"
#include "harness/xvfb.h"
#include "services/keyboard_layout.h"

namespace {

// Checks the keyboard switcher from pure functions up to a real X server. The first tests feed
// tables of cases to the parsers, the key combination and the column swapping, which need no
// display. The last two use KeymapServer, which points the global display, root window and search
// path at a private server and puts them back when it goes out of scope. There the order matters:
// the globals must be set before xmodmap is run, and the new map must have reached the server
// before its columns are read.
TEST(KeyboardLayoutNames, ParsedFromRulesNames) {
    struct Case {
        // Fields are divided by NULs and the layouts are the third, so each length is given by
        // hand: a plain C string would end at "evdev". A length of 21 or 31 also takes in the
        // literal's own closing NUL.
        std::string value;
        std::vector<std::string> names;  // empty with count -1
        int count;
    } cases[] = {
        {std::string("evdev\0pc105\0us,ru\0\0\0", 21), {"us", "ru"}, 2},
        {std::string("evdev\0pc105\0us,ru,de,fr,it,es\0", 31), {"us", "ru", "de", "fr"}, 4},
        {std::string("evdev\0pc105\0,us,,ru", 19), {"us", "ru"}, 2},  // no final NUL
        {std::string("evdev\0pc105\0", 12), {}, -1},
        {std::string("evdev\0pc105", 11), {}, -1},
        {std::string("", 0), {}, -1},
    };
    for (const Case& c : cases) {
        std::string names[4];
        int n = ParseLayoutNames(reinterpret_cast<const unsigned char*>(c.value.data()),
                                 c.value.size(), names);
        EXPECT_EQ(n, c.count) << c.value;
        // Both bounds are needed: a wrong count is already reported above, and must not lead to
        // reading past the expected names. With -1 the loop does not run.
        for (int i = 0; i < n && i < static_cast<int>(c.names.size()); ++i)
            EXPECT_EQ(names[i], c.names[i]);
    }
}

TEST(KeyboardToggleOption, ServerConfigurationLines) {
    harness::TempDir dir;
    const std::string conf = dir / "xorg.conf";
    struct Case {
        const char* text;
        const char* first;  // the first combination
    } cases[] = {
        {"Section \"InputDevice\"\n  Option \"XkbOptions\" \"grp:alt_shift_toggle\"\n",
         "Alt_L+Shift_L"},
        {"\tOption \"XkbOptions\" \"grp:ctrl_alt_toggle\"\n", "Alt_L+Control_L"},
        {"Option \"XkbOptions\" \"grp:lshift_rshift_toggle\"\n", "Shift_L+Shift_L"},
        {"Option \"XkbOptions\" \"grp:shifts_toggle\"\n", "Control_L+Shift_L"},  // one "shift"
        {"Option \"XkbOptions\" \"grp:ctrl_shift_toggle\"\nOption \"XkbOptions\" "
         "\"grp:alt_shift_toggle\"\n",
         "Control_L+Shift_L"},  // reading stops at ctrl+shift
        {"# Option \"XkbOptions\" \"grp:alt_shift_toggle\"\n", "Control_L+Shift_L"},
        {"Option \"XkbOptions\" \"grp:caps_toggle\"\nOption \"XkbOptions\" "
         "\"grp:alt_shift_toggle\"\n",
         "Alt_L+Shift_L"},  // an unknown one is passed over
        {"Option \"XkbLayout\" \"us\"\n", "Control_L+Shift_L"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(harness::WriteFile(conf, c.text));
        // Fresh for each case, so a combination found in one text cannot pass for the result of
        // the next.
        std::string texts[4];
        ReadXkbToggleOption(conf.c_str(), texts);
        EXPECT_EQ(texts[0], c.first) << c.text;
    }
    // With no file to read, the defaults must still be filled in, down to the fourth combination.
    std::string texts[4];
    ReadXkbToggleOption((dir / "missing").c_str(), texts);
    EXPECT_EQ(texts[3], "Control_R+Shift_L");
}

// A key named twice counts once, so Shift_L+Shift_L gives keyCount 1. Four different keys fit and
// a fifth makes the whole text fail.
TEST(KeyCombo, ParseAndItsMessages) {
    struct Case {
        const char* text;
        bool ok;
        int keys;
        const char* log;
    } cases[] = {
        {"Control_L+Shift_L", true, 2, ""},
        {"Shift_L+Shift_L", true, 1, ""},
        {"Control_L+Shift_L+Alt_L+Super_L", true, 4, ""},
        {"Control_L+Shift_L+Alt_L+Super_L+Meta_L", false, 0, "Too much keys"},
        {"Control_L+Nonsense", false, 0, "Invalid key name (Nonsense)"},
        {"", false, 0, "Invalid key name ()"},
    };
    for (const Case& c : cases) {
        KeyCombo k;
        testing::internal::CaptureStderr();
        bool ok = k.Parse(c.text);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            // The count is compared only after a successful parse; the 0 in the failing rows is
            // just a filler.
            EXPECT_EQ(k.keyCount, c.keys) << c.text;
        }
        // An empty expected text is found at position 0, so only the rows that name a message put
        // a condition on the log.
        EXPECT_NE(log.find(c.log), std::string::npos) << c.text << ": " << log;
    }
}

// Shared by the runs below, so it has to be set to 0 before each of them.
int gFired = 0;
void CountFire() { ++gFired; }

// The combination fires when one of its keys is released while both are down. In "twice",
// releasing Control gives 1, pressing it again completes the pair, and releasing Shift gives 2. A
// foreign key pressed in between, like XK_a, cancels the firing.
TEST(KeyCombo, FiresOnReleaseOnlyWithoutAnotherKey) {
    struct Step {
        bool press;
        KeySym sym;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int fires;
    } cases[] = {
        {"ctrl, shift, release shift",
         {{true, XK_Control_L}, {true, XK_Shift_L}, {false, XK_Shift_L}, {false, XK_Control_L}},
         1},
        {"a letter before the release",
         {{true, XK_Control_L},
          {true, XK_Shift_L},
          {true, XK_a},
          {false, XK_a},
          {false, XK_Shift_L}},
         0},
        {"only one of the keys", {{true, XK_Control_L}, {false, XK_Control_L}}, 0},
        {"twice",
         {{true, XK_Shift_L},
          {true, XK_Control_L},
          {false, XK_Control_L},
          {true, XK_Control_L},
          {false, XK_Shift_L}},
         2},
    };
    for (const Case& c : cases) {
        // A new object for each case, because some cases end with a key still held: "twice" never
        // releases the second Control_L.
        KeyCombo k;
        ASSERT_TRUE(k.Parse("Control_L+Shift_L"));
        k.action = CountFire;
        gFired = 0;
        for (const Step& s : c.steps) {
            if (s.press)
                k.OnPress(nullptr, s.sym, 0);
            else
                k.OnRelease(nullptr, s.sym, true);
        }
        EXPECT_EQ(gFired, c.fires) << c.what;
    }
    // Without leave to run, the combination fires but calls nothing.
    KeyCombo k;
    ASSERT_TRUE(k.Parse("Control_L+Shift_L"));
    k.action = CountFire;
    gFired = 0;
    k.OnPress(nullptr, XK_Control_L, 0);
    k.OnPress(nullptr, XK_Shift_L, 0);
    // The result tells that the combination was completed, not that its action ran, so it is true
    // while the counter stays 0.
    EXPECT_TRUE(k.OnRelease(nullptr, XK_Shift_L, false));
    EXPECT_EQ(gFired, 0);
}

TEST(KeymapColumns, NationalColumnsAreSwapped) {
    // Four keysyms per keycode: Latin, then Cyrillic.
    std::vector<KeySym> map = {
        XK_q,
        XK_Q,
        XK_Cyrillic_shorti,
        XK_Cyrillic_SHORTI,  // a national key
        XK_1,
        XK_exclam,
        0,
        0,  // no national column
        XK_Return,
        0,
        XK_Return,
        0,  // a function keysym: left alone
        XK_w,
        XK_W,
        XK_Cyrillic_tse,
        XK_Cyrillic_TSE,
    };
    // A key starts at every fourth entry. The result is the column where the national pair begins,
    // here 2, and 0 means there is none: an empty third column and a repeated Return both give 0.
    EXPECT_EQ(NationalColumn(&map[0], 4), 2);
    EXPECT_EQ(NationalColumn(&map[4], 4), 0);
    EXPECT_EQ(NationalColumn(&map[8], 4), 0);
    EXPECT_TRUE(MappingHasNationalColumns(map.data(), 4, 4));
    std::vector<KeySym> before = map;
    // Each pair of columns changes places within its own key: q Q shorti SHORTI becomes shorti
    // SHORTI q Q, which puts XK_Q at index 3.
    ASSERT_TRUE(SwapMappingColumns(map.data(), 4, 4));
    EXPECT_EQ(map[0], XK_Cyrillic_shorti);
    EXPECT_EQ(map[3], XK_Q);
    EXPECT_EQ(map[12], XK_Cyrillic_tse);
    // Entries 4 to 11 are the digit and Return keys, which must come through untouched.
    EXPECT_EQ(std::vector<KeySym>(map.begin() + 4, map.begin() + 12),
              std::vector<KeySym>(before.begin() + 4, before.begin() + 12));
    // Swapping is its own inverse. This also needs a key to be recognised while its Latin pair
    // stands in the later columns.
    ASSERT_TRUE(SwapMappingColumns(map.data(), 4, 4));
    EXPECT_EQ(map, before);
    // A map with only two columns has nothing to swap.
    std::vector<KeySym> two = {XK_a, XK_A, XK_b, XK_B};
    EXPECT_FALSE(MappingHasNationalColumns(two.data(), 2, 2));
    EXPECT_FALSE(SwapMappingColumns(two.data(), 2, 2));
}

// A private server made the process's display, with a keymap file of
// national columns in dir; the globals come back at the end.
struct KeymapServer {
    // Any failure leaves dpy null and the globals as they were, so a test must check dpy before
    // going on.
    KeymapServer() {
        if (!harness::WriteFile(dir / "test.xmm",
                                "keycode 24 = q Q Cyrillic_shorti Cyrillic_SHORTI\n"
                                "keycode 25 = w W Cyrillic_tse Cyrillic_TSE\n"))
            return;
        if (xvfb.ok()) dpy = XOpenDisplay(xvfb.display().c_str());
        if (!dpy) return;
        gDisplay = dpy;
        gRoot = DefaultRootWindow(dpy);
    }
    // The connection is closed here, before the members are destroyed, so the server is still
    // there when the client leaves it.
    ~KeymapServer() {
        gDisplay = savedDpy;
        gRoot = savedRoot;
        XmmPath = savedPath;
        if (dpy) XCloseDisplay(dpy);
    }
    harness::Xvfb xvfb;
    Display* dpy = nullptr;
    // The saved values are taken by member initializers, which run before the constructor body
    // overwrites the globals.
    Display* const savedDpy = gDisplay;
    const Window savedRoot = gRoot;
    char* const savedPath = XmmPath;
    harness::TempDir dir;
};

TEST(KeymapColumns, XmodmapMapLoadedAndSwappedOnServer) {
    KeymapServer server;
    ASSERT_NE(server.dpy, nullptr);
    Display* dpy = server.dpy;
    harness::Xvfb& xvfb = server.xvfb;
    harness::TempDir& dir = server.dir;
    // The first directory does not exist, so the file is found only if the search goes on to the
    // second.
    std::string path = "/nonexistent:" + dir.path();
    XmmPath = path.data();
    const std::string display = "DISPLAY=" + xvfb.display();
    putenv(const_cast<char*>(display.c_str()));
    EXPECT_TRUE(RunXmodmap("test.xmm"));
    // Asks the server on each call, so it sees what other clients have changed. A column beyond
    // those the server returns reads as 0.
    auto column = [&](int keycode, int col) {
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(keycode), 1, &per);
        KeySym s = syms && col < per ? syms[col] : 0;
        if (syms) XFree(syms);
        return s;
    };
    // xmodmap is a separate process, so the new map may show up on the server some time after
    // RunXmodmap has returned.
    ASSERT_TRUE(harness::WaitUntil([&] { return column(24, 2) == XK_Cyrillic_shorti; }));
    {
        // The switcher's column-mode parts alone: built without a display, so
        // that no XKB set-up (which runs setxkbmap) races the loaded map.
        gDisplay = nullptr;
        KeyboardLayout kl;
        gDisplay = dpy;
        // The key range is filled in by hand, since the object was built while gDisplay was null.
        XDisplayKeycodes(dpy, &kl.minKeycode, &kl.maxKeycode);
        ASSERT_TRUE(kl.CheckMapping("test.xmm"));
        ASSERT_TRUE(kl.SwapColumns());
        // Waits until the server has handled the swap requests before the columns are read back.
        XSync(dpy, False);
        EXPECT_EQ(column(24, 0), static_cast<KeySym>(XK_Cyrillic_shorti));
        EXPECT_EQ(column(25, 2), static_cast<KeySym>(XK_w));
        ASSERT_TRUE(kl.SwapColumns());
        XSync(dpy, False);
        EXPECT_EQ(column(24, 0), static_cast<KeySym>(XK_q));
    }
    testing::internal::CaptureStderr();
    // A bare name is looked up along XmmPath, while a name with a directory is tried as it stands;
    // the two failures have different messages.
    EXPECT_FALSE(RunXmodmap("missing.xmm"));
    EXPECT_FALSE(RunXmodmap("/nonexistent/file.xmm"));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Can't find image 'missing.xmm'"), std::string::npos);
    EXPECT_NE(log.find("Can't access to /nonexistent/file.xmm"), std::string::npos);
}

// The map is checked when xmodmap has ended, not after a guessed time: a
// slow xmodmap neither holds the start up nor leaves the mode off.
TEST(KeymapColumns, ColumnModeGoesOnWhenXmodmapHasEnded) {
    KeymapServer server;
    ASSERT_NE(server.dpy, nullptr);
    Display* dpy = server.dpy;
    harness::TempDir& dir = server.dir;
    char* savedMap = XmodmapMap;
    // Copied into a string, because the pointer from getenv may no longer hold after setenv
    // changes PATH.
    const std::string savedEnvPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // An xmodmap that loads the map only when the test lets it.
    const std::string fifo = dir / "go";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    mkdir((dir / "bin").c_str(), 0700);
    const std::string slow = dir / "bin/xmodmap";
    // Opening the fifo for reading blocks the script until a writer comes. Then exec turns it into
    // the real xmodmap with the same arguments, so the process being waited for ends when the map
    // is loaded.
    ASSERT_TRUE(harness::WriteFile(
        slow, "#!/bin/sh\nread go < '" + fifo + "'\nexec /usr/bin/xmodmap \"$@\"\n"));
    chmod(slow.c_str(), 0755);
    // The script's directory goes first, so that it is found before the installed xmodmap.
    setenv("PATH", (dir / "bin:" + savedEnvPath).c_str(), 1);
    setenv("DISPLAY", server.xvfb.display().c_str(), 1);
    std::string path = dir.path();
    XmmPath = path.data();
    // Allocated with strdup to match the free at the end of the test.
    XmodmapMap = strdup("test.xmm");
    ASSERT_TRUE(InitChildReaper());
    {
        gDisplay = nullptr;
        KeyboardLayout kl;
        gDisplay = dpy;
        kl.StartColumnMode();
        // The script is still waiting for its line, so StartColumnMode has returned without
        // waiting for it and the combinations must be off.
        EXPECT_FALSE(kl.combosEnabled);
        // This open blocks in turn until the script has opened its end, so the write cannot come
        // too early.
        int go = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(go, 0);
        ASSERT_EQ(write(go, "go\n", 3), 3);
        close(go);
        // No event loop runs here, so the condition itself has to collect the finished child
        // before looking at the flag. Ten seconds is only the upper limit.
        EXPECT_TRUE(harness::WaitUntil(
            [&] {
                ReapFinishedChildren();
                return kl.combosEnabled;
            },
            std::chrono::seconds(10)));
        EXPECT_TRUE(kl.keyEventsOnAllWindows);
    }
    // Freed after the block, when the KeyboardLayout that was started with this name is gone.
    std::free(XmodmapMap);
    XmodmapMap = savedMap;
    setenv("PATH", savedEnvPath.c_str(), 1);
}

}  // namespace
