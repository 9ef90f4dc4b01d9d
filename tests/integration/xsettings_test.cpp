// dar-od as the XSETTINGS manager: its selection window, its announcement,
// another manager first, and a GTK program that follows the settings,
// across a restart too.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/process.h"
#include "harness/restart.h"
#include "harness/xclient.h"

namespace {

// Prints the four settings once, and again whenever the icon theme changes
// when asked to watch.
const char* kGtkReader = R"(import sys, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, GLib
s = Gtk.Settings.get_default()
def dump(*args):
    print('click=%d icons=%s font=%s sounds=%d' % (s.get_property('gtk-double-click-time'),
          s.get_property('gtk-icon-theme-name'), s.get_property('gtk-font-name'),
          s.get_property('gtk-enable-event-sounds')), flush=True)
dump()
if len(sys.argv) > 1:
    s.connect('notify::gtk-icon-theme-name', dump)
    GLib.timeout_add_seconds(60, Gtk.main_quit)
    Gtk.main()
)";

// Fixture that edits dar-od's settings on disk and gives a GTK reader an environment on the same
// display. A test calls SetSetting before StartWm, or before a restart, so that the new value is
// in the files when they are read.
class XSettingsTest : public harness::WmTest {
protected:
    // Sets the key in the system tree's file and in the user's copy of it,
    // when a start made one.
    void SetSetting(const std::string& file, const std::string& key, const std::string& value) {
        for (const std::string& dir : {tree->system(), tree->home() + "/.zor"}) {
            const std::string rc = dir + "/" + file;
            // A file that is missing or empty is skipped, so before any start has made a user copy
            // only the system one changes.
            if (harness::ReadFile(rc).empty()) continue;
            // A failed assertion returns from this helper only; the test is marked failed but its
            // body goes on.
            ASSERT_TRUE(harness::SetRcVariable(rc, key, value));
        }
    }
    harness::Env GtkEnv() const {
        harness::Env e = tree->env(xvfb->display());
        e["NO_AT_BRIDGE"] = "1";
        // The reader must use the X11 backend, since XSETTINGS is an X11 protocol.
        e["GDK_BACKEND"] = "x11";
        e["ASAN_OPTIONS"] = "";
        e["UBSAN_OPTIONS"] = "";
        return e;
    }
    std::string Script() {
        std::string path = tree->root() + "/gtk_settings.py";
        harness::WriteFile(path, kGtkReader);
        return path;
    }
};

TEST_F(XSettingsTest, OwnsSelectionWithSmallWindowAndAnnouncesIt) {
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    // X delivers an event only to clients that have already selected for it, so this and the Sync
    // must come before StartWm or the announcement could be missed.
    XSelectInput(c.dpy(), c.root(), StructureNotifyMask);
    c.Sync();
    StartWm();
    const Atom sel = c.atom("_XSETTINGS_S0");
    const Atom manager = c.atom("MANAGER");
    Window announced = None;
    ASSERT_TRUE(harness::WaitUntil([&] {
        XEvent ev;
        // The check does not block: each poll drains what has arrived. In a MANAGER message l[1]
        // is the selection atom and l[2] its owner window.
        while (XCheckTypedWindowEvent(c.dpy(), c.root(), ClientMessage, &ev))
            if (ev.xclient.message_type == manager &&
                static_cast<Atom>(ev.xclient.data.l[1]) == sel)
                announced = static_cast<Window>(ev.xclient.data.l[2]);
        return announced != None;
    })) << "no MANAGER message for _XSETTINGS_S0";
    EXPECT_EQ(XGetSelectionOwner(c.dpy(), sel), announced);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(c.dpy(), announced, &a));
    // One pixel at (-1, -1) without a border lies wholly outside the root.
    EXPECT_EQ(a.x, -1);
    EXPECT_EQ(a.y, -1);
    EXPECT_EQ(a.width, 1);
    EXPECT_EQ(a.height, 1);
    EXPECT_EQ(a.border_width, 0);
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so 4096 allows 16384 bytes. AnyPropertyType returns the data
    // whatever its type, which is then checked by itself.
    ASSERT_EQ(XGetWindowProperty(c.dpy(), announced, c.atom("_XSETTINGS_SETTINGS"), 0, 4096, False,
                                 AnyPropertyType, &type, &format, &n, &after, &data),
              Success);
    EXPECT_EQ(type, c.atom("_XSETTINGS_SETTINGS"));
    EXPECT_EQ(format, 8);
    // An XSETTINGS header takes 12 bytes (byte order, padding, serial, count), so more than 12
    // means that at least one setting follows.
    EXPECT_GT(n, 12u);
    if (data) XFree(data);
}

TEST_F(XSettingsTest, AnotherManagerFirstIsLeftAlone) {
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    Window other = c.CreateWindow(0, 0, 1, 1, "other-manager");
    XSetSelectionOwner(c.dpy(), c.atom("_XSETTINGS_S0"), other, CurrentTime);
    // dar-od has its own connection, so the server must have handled the claim before it starts.
    c.Sync();
    StartWm();
    // Waiting for the log line first means the owner is compared after dar-od has met the other
    // manager, not before it tried.
    EXPECT_TRUE(wm->WaitForLog("xsettings server already running"));
    EXPECT_EQ(XGetSelectionOwner(c.dpy(), c.atom("_XSETTINGS_S0")), other);
}

TEST_F(XSettingsTest, GtkProgramFollowsTheSettingsAcrossRestart) {
    // 333 and disabled sounds differ from GTK's defaults (400 and enabled), so the reader cannot
    // pass without the published settings.
    SetSetting("en.rar-orud", "DoubleClickTime", "333");
    SetSetting("en.rar-orud", "IconTheme", "\"FirstIcons\"");
    SetSetting("en.rar-orud", "EnableSound", "false");
    // A first start makes the user's theme from the default one.
    SetSetting("theme/default.themerc", "DefaultFont", "\"Serif-13:bold\"");
    SetSetting("theme/current.themerc", "DefaultFont", "\"Serif-13:bold\"");
    StartWm();
    {
        // The settings are published a moment after dar-od claims the root.
        harness::XClient c(xvfb->display());
        // An owner alone is not enough: type stays None until the property exists. Reading one
        // unit is sufficient for that.
        ASSERT_TRUE(c.WaitFor([&] {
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
        }));
    }
    const std::string script = Script();
    harness::RunResult once = harness::Run({"/usr/bin/python3", script}, GtkEnv());
    ASSERT_EQ(once.code, 0) << once.err;
    // The theme's "Serif-13:bold" reaches GTK as "Serif 13", with the size kept and the weight
    // dropped.
    EXPECT_EQ(once.out, "click=333 icons=FirstIcons font=Serif 13 sounds=0\n");

    // A program kept running sees the new icon theme after a restart.
    const std::string out = tree->root() + "/gtk.out";
    pid_t gtk = harness::Spawn({"/usr/bin/python3", script, "watch"}, GtkEnv(), out, "");
    ASSERT_GT(gtk, 0);
    // The first line shows that the program has read FirstIcons, so a later SecondIcons must come
    // from a change it was notified of.
    ASSERT_TRUE(harness::WaitUntil([&] { return !harness::ReadFile(out).empty(); }));
    SetSetting("en.rar-orud", "IconTheme", "\"SecondIcons\"");
    ASSERT_EQ(kill(wm->pid(), SIGHUP), 0);
    const std::string fifo = harness::FifoPath(*tree, xvfb->display());
    ASSERT_TRUE(harness::WaitForRestart(*wm, xvfb->display(), fifo, 1));
    EXPECT_TRUE(harness::WaitUntil(
        [&] {
            return harness::ReadFile(out).find("icons=SecondIcons font=Serif 13") !=
                   std::string::npos;
        },
        std::chrono::seconds(20)))
        << harness::ReadFile(out);
    // The reader would otherwise run until its own 60 second timeout, which also ends it if an
    // assertion above returns early.
    kill(gtk, SIGTERM);
    harness::WaitExit(gtk, std::chrono::seconds(10));
}

}  // namespace
