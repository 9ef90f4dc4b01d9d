// dar-od as the clipboard manager: what an exiting owner stores stays
// pasteable, large data travel as INCR, and with level folders the clipboard
// goes through the level files.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/process.h"
#include "harness/xclient.h"

namespace {

using namespace std::chrono_literals;

// "store FILE": copies the file's text, asks the manager to store it and
// exits. "hold FILE": copies and keeps the clipboard until killed.
const char* kGtkCopier = R"(import sys, gi
gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gtk, Gdk, GLib
text = open(sys.argv[2]).read()
cb = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
cb.set_text(text, len(text.encode()))
if sys.argv[1] == 'store':
    cb.set_can_store(None)
    cb.store()
else:
    print('copied', flush=True)
    GLib.timeout_add_seconds(60, Gtk.main_quit)
    Gtk.main()
)";

constexpr size_t kThreshold = 262144;

class ClipboardTest : public harness::WmTest {
protected:
    harness::Env ToolEnv() const {
        harness::Env e = tree->env(xvfb->display());
        e["NO_AT_BRIDGE"] = "1";
        e["GDK_BACKEND"] = "x11";
        e["ASAN_OPTIONS"] = "";
        e["UBSAN_OPTIONS"] = "";
        return e;
    }
    // Runs the GTK copier to its end with the text.
    void GtkStore(const std::string& text) {
        const std::string script = tree->root() + "/gtk_copy.py";
        const std::string file = tree->root() + "/copy.txt";
        ASSERT_TRUE(harness::WriteFile(script, kGtkCopier));
        ASSERT_TRUE(harness::WriteFile(file, text));
        harness::RunResult r = harness::Run({"/usr/bin/python3", script, "store", file}, ToolEnv(),
                                            "", 30s);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    pid_t GtkHold(const std::string& text) {
        const std::string script = tree->root() + "/gtk_copy.py";
        const std::string file = tree->root() + "/copy.txt";
        harness::WriteFile(script, kGtkCopier);
        harness::WriteFile(file, text);
        const std::string out = tree->root() + "/hold.out";
        pid_t pid = harness::Spawn({"/usr/bin/python3", script, "hold", file}, ToolEnv(), out, "");
        harness::WaitUntil([&] { return !harness::ReadFile(out).empty(); }, 20s);
        return pid;
    }
    harness::RunResult Paste(const std::string& target = "") {
        std::vector<std::string> argv = {"xclip", "-o", "-selection", "clipboard"};
        if (!target.empty()) argv.insert(argv.end(), {"-t", target});
        return harness::Run(argv, ToolEnv(), "", 30s);
    }
    Window Owner(harness::XClient& c, const char* selection) {
        return XGetSelectionOwner(c.dpy(), c.atom(selection));
    }
};

// A requestor of our own: converts a selection and waits for the answer.
struct Requestor {
    explicit Requestor(harness::XClient& c) : c(c) {
        w = XCreateSimpleWindow(c.dpy(), c.root(), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(c.dpy(), w, PropertyChangeMask);
    }
    // The SelectionNotify's property (None when refused); false on time-out.
    bool Convert(const char* selection, const char* target, const char* property, Atom* result) {
        XConvertSelection(c.dpy(), c.atom(selection), c.atom(target),
                          property ? c.atom(property) : None, w, CurrentTime);
        XFlush(c.dpy());
        return harness::WaitUntil([&] {
            XEvent ev;
            while (XCheckTypedWindowEvent(c.dpy(), w, SelectionNotify, &ev)) {
                *result = ev.xselection.property;
                return true;
            }
            return false;
        });
    }
    std::vector<std::string> Atoms(const char* property) {
        return c.GetAtomNames(w, property).value_or(std::vector<std::string>{});
    }
    harness::XClient& c;
    Window w;
};

TEST_F(ClipboardTest, OwnsManagerSelectionAndAnswersItsTargets) {
    StartWm();
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.WaitFor([&] { return Owner(c, "CLIPBOARD_MANAGER") != None; }));
    Requestor r(c);
    Atom got = None;
    ASSERT_TRUE(r.Convert("CLIPBOARD_MANAGER", "TARGETS", "ANSWER", &got));
    ASSERT_EQ(got, c.atom("ANSWER"));
    EXPECT_EQ(r.Atoms("ANSWER"), (std::vector<std::string>{"TARGETS", "TIMESTAMP", "SAVE_TARGETS"}));
    ASSERT_TRUE(r.Convert("CLIPBOARD_MANAGER", "UTF8_STRING", "ANSWER2", &got));
    EXPECT_EQ(got, None);
    // Nothing owns CLIPBOARD: a save fails and the manager takes nothing.
    ASSERT_TRUE(r.Convert("CLIPBOARD_MANAGER", "SAVE_TARGETS", nullptr, &got));
    EXPECT_EQ(got, None);
    EXPECT_EQ(Owner(c, "CLIPBOARD"), None);
}

TEST_F(ClipboardTest, CopyOfGtkProgramOutlivesIt) {
    StartWm();
    GtkStore("kept after exit");
    harness::RunResult p = Paste();
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out, "kept after exit");
    harness::RunResult t = Paste("TARGETS");
    ASSERT_EQ(t.code, 0) << t.err;
    // TARGETS and MULTIPLE, then the stored targets newest first: the last
    // of GTK's text targets comes first.
    EXPECT_EQ(t.out.rfind("TARGETS\nMULTIPLE\n", 0), 0u) << t.out;
    EXPECT_NE(t.out.find("UTF8_STRING"), std::string::npos) << t.out;
}

TEST_F(ClipboardTest, LargeCopyTravelsInPiecesBothWays) {
    StartWm();
    std::string big(kThreshold + 1, 'x');
    for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
    GtkStore(big);
    harness::RunResult p = Paste("UTF8_STRING");
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out.size(), big.size());
    EXPECT_TRUE(p.out == big);
}

}  // namespace
