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
#include <memory>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/managed.h"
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

// Owner::Answer starts INCR only above this size, so 262144 bytes still fit one property and
// kThreshold + 1 is the smallest text that travels in pieces.
constexpr size_t kThreshold = 262144;

// The method Owner hides the struct Owner inside the fixture and the tests built on it, so tests
// must write ::Owner to get the struct.
class ClipboardTest : public harness::WmTest {
protected:
    // For the client tools only. GDK_BACKEND keeps GTK on the test's X display, NO_AT_BRIDGE keeps
    // it off the accessibility bus, and the emptied sanitizer options stop any set for the window
    // manager from reaching Python or xclip.
    harness::Env ToolEnv() const {
        harness::Env e = tree->env(xvfb->display());
        e["NO_AT_BRIDGE"] = "1";
        e["GDK_BACKEND"] = "x11";
        e["ASAN_OPTIONS"] = "";
        e["UBSAN_OPTIONS"] = "";
        return e;
    }
    // The manager's selection is taken a moment after dar-od claims the root.
    void WaitForManager() {
        // Opens a connection of its own, so a test can call this before it has a client. A failed
        // ASSERT leaves only this helper; the caller goes on.
        harness::XClient c(xvfb->display());
        ASSERT_TRUE(c.WaitFor([&] { return Owner(c, "CLIPBOARD_MANAGER") != None; }));
    }
    // Runs the GTK copier to its end with the text.
    void GtkStore(const std::string& text) {
        // Without an owner of CLIPBOARD_MANAGER the script's store() would have nobody to ask, and
        // the text would go with the program.
        WaitForManager();
        const std::string script = tree->root() + "/gtk_copy.py";
        const std::string file = tree->root() + "/copy.txt";
        ASSERT_TRUE(harness::WriteFile(script, kGtkCopier));
        ASSERT_TRUE(harness::WriteFile(file, text));
        // Run returns once the script has ended, so a paste made afterwards cannot be served by
        // the program that copied.
        harness::RunResult r =
            harness::Run({"/usr/bin/python3", script, "store", file}, ToolEnv(), "", 30s);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Returns the pid of a program that still owns the clipboard. The caller has to kill it and
    // wait for it; left alone, it quits after 60 seconds.
    pid_t GtkHold(const std::string& text) {
        WaitForManager();
        const std::string script = tree->root() + "/gtk_copy.py";
        const std::string file = tree->root() + "/copy.txt";
        harness::WriteFile(script, kGtkCopier);
        harness::WriteFile(file, text);
        const std::string out = tree->root() + "/hold.out";
        pid_t pid = harness::Spawn({"/usr/bin/python3", script, "hold", file}, ToolEnv(), out, "");
        // The script prints only after set_text, so output in the file means the copy has been
        // made. On a time-out the pid is returned all the same, and the checks of the caller have
        // to notice.
        harness::WaitUntil([&] { return !harness::ReadFile(out).empty(); }, 20s);
        return pid;
    }
    // An empty target leaves the choice to xclip. The exit code matters as well as the text: it is
    // not 0 when the target cannot be had.
    harness::RunResult Paste(const std::string& target = "") {
        std::vector<std::string> argv = {"xclip", "-o", "-selection", "clipboard"};
        if (!target.empty()) argv.insert(argv.end(), {"-t", target});
        return harness::Run(argv, ToolEnv(), "", 30s);
    }
    // Edits the configuration on disk, so call it before StartWm. The value holds two items split
    // by "::", and the test expects the second one to match inside a longer type name.
    void SetUpBlacklist() {
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc);
        size_t vars = text.find("[Variables]\n");
        ASSERT_NE(vars, std::string::npos);
        // 12 is the length of "[Variables]" with its newline, so the new line becomes the first
        // one of that section.
        text.insert(vars + 12, "ClipboardManagerTypesBlacklist = \"zzz::secret\"\n");
        ASSERT_TRUE(harness::WriteFile(rc, text));
    }
    // Compared with the owner of CLIPBOARD, this window tells whether the manager has taken the
    // clipboard itself.
    Window ClipboardWindow(harness::XClient& c) { return Owner(c, "CLIPBOARD_MANAGER"); }
    Window Owner(harness::XClient& c, const char* selection) {
        return XGetSelectionOwner(c.dpy(), c.atom(selection));
    }
};

// A requestor of our own: converts a selection and waits for the answer.
struct Requestor {
    // The window is never mapped and there is no destructor: it lives until a test destroys it or
    // the connection closes. That lets a test choose the moment when a requestor dies.
    explicit Requestor(harness::XClient& c) : c(c) {
        w = XCreateSimpleWindow(c.dpy(), c.root(), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(c.dpy(), w, PropertyChangeMask);
    }
    // The SelectionNotify's property (None when refused); false on time-out.
    bool Convert(const char* selection, const char* target, const char* property, Atom* result) {
        // A null property is sent as None, for requests where only the acceptance or refusal
        // counts.
        XConvertSelection(c.dpy(), c.atom(selection), c.atom(target),
                          property ? c.atom(property) : None, w, CurrentTime);
        XFlush(c.dpy());
        return harness::WaitUntil([&] {
            // Takes only SelectionNotify events of this window from the queue, so several
            // requestors can share one connection without eating each other's answers. On a
            // time-out *result keeps its old value.
            XEvent ev;
            while (XCheckTypedWindowEvent(c.dpy(), w, SelectionNotify, &ev)) {
                *result = ev.xselection.property;
                return true;
            }
            return false;
        });
    }
    // A missing property gives an empty list, so a comparison fails with a readable difference.
    std::vector<std::string> Atoms(const char* property) {
        return c.GetAtomNames(w, property).value_or(std::vector<std::string>{});
    }
    harness::XClient& c;
    Window w;
};

// A CLIPBOARD owner of our own that offers fixed targets, records the
// MULTIPLE list it is asked for, sends data larger than kThreshold as INCR
// and asks the manager to save before it goes.
struct Owner {
    Owner(harness::XClient& c, std::vector<std::pair<std::string, std::string>> offers)
        : c(c), offers(std::move(offers)) {
        w = XCreateSimpleWindow(c.dpy(), c.root(), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(c.dpy(), w, PropertyChangeMask);
        // SelectionRequest events reach the owner whatever its event mask is. The Sync after this
        // makes the server handle the claim before the test goes on.
        XSetSelectionOwner(c.dpy(), c.atom("CLIPBOARD"), w, CurrentTime);
        c.Sync();
    }
    // items counts units of the format, not bytes. For format 32 Xlib expects an array of long,
    // even where long has 64 bits, which is why callers pass long values.
    void Write(Window to, Atom prop, Atom type, int format, const void* data, size_t items) {
        XChangeProperty(c.dpy(), to, prop, type, format, PropModeReplace,
                        static_cast<const unsigned char*>(data), static_cast<int>(items));
    }
    // Copies the fields of the request so that the requestor can match the answer. Call it after
    // the properties are written, because the requestor may read them as soon as this arrives.
    // Handle does the flush.
    void Notify(const XSelectionRequestEvent& r, Atom prop) {
        XEvent ev{};
        ev.xselection.type = SelectionNotify;
        ev.xselection.requestor = r.requestor;
        ev.xselection.selection = r.selection;
        ev.xselection.target = r.target;
        ev.xselection.property = prop;
        ev.xselection.time = r.time;
        XSendEvent(c.dpy(), r.requestor, False, 0, &ev);
    }
    // Writes one target into the property; large data start an INCR transfer.
    void Answer(Window to, Atom target, Atom prop) {
        for (const auto& [name, data] : offers) {
            if (c.atom(name.c_str()) != target) continue;
            // The string offered for TIMESTAMP is not used; a fixed number goes out as one 32-bit
            // INTEGER.
            if (name == "TIMESTAMP") {
                long t = 1234;
                Write(to, prop, XA_INTEGER, 32, &t, 1);
            } else if (data.size() > kThreshold) {
                // Deletions of the property drive the transfer. They must be selected on the
                // requestor's window before INCR is written, or the first deletion could pass
                // unseen and no piece would follow.
                XSelectInput(c.dpy(), to, PropertyChangeMask);
                long n = static_cast<long>(data.size());
                Write(to, prop, c.atom("INCR"), 32, &n, 1);
                // There is one set of transfer fields, so an owner can serve one large target at a
                // time; the tests offer at most one.
                incrWindow = to;
                incrProp = prop;
                incrData = data;
                incrOffset = 0;
            } else {
                Write(to, prop, c.atom("UTF8_STRING"), 8, data.data(), data.size());
            }
        }
    }
    void Handle(const XEvent& ev) {
        // The requestor deletes the property when it is ready for more, first the INCR
        // announcement and then each piece. An offset below 0 means that no transfer is running.
        if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete &&
            ev.xproperty.window == incrWindow && ev.xproperty.atom == incrProp && incrOffset >= 0) {
            // With 262145 bytes, four deletions bring 65536 bytes each, the fifth brings the last
            // byte, and the sixth finds n == 0. That empty write tells the requestor that the data
            // are complete, and the offset returns to -1.
            size_t n = std::min<size_t>(65536, incrData.size() - static_cast<size_t>(incrOffset));
            XChangeProperty(c.dpy(), incrWindow, incrProp, c.atom("UTF8_STRING"), 8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(incrData.data() + incrOffset),
                            static_cast<int>(n));
            incrOffset = n == 0 ? -1 : incrOffset + static_cast<long>(n);
            return;
        }
        // The manager's answer to the request made in Save. A property of None means it refused.
        if (ev.type == SelectionNotify && ev.xselection.requestor == w) {
            saveAnswered = true;
            saveResult = ev.xselection.property;
            return;
        }
        if (ev.type != SelectionRequest) return;
        const XSelectionRequestEvent& r = ev.xselectionrequest;
        if (r.target == c.atom("TARGETS")) {
            std::vector<long> list = {static_cast<long>(c.atom("TARGETS")),
                                      static_cast<long>(c.atom("MULTIPLE"))};
            for (const auto& o : offers) list.push_back(static_cast<long>(c.atom(o.first.c_str())));
            Write(r.requestor, r.property, XA_ATOM, 32, list.data(), list.size());
            Notify(r, r.property);
        } else if (r.target == c.atom("MULTIPLE")) {
            // Kept for the tests to compare. The names come from the property called MULTIPLE,
            // while the pairs served below come from the property named in the request.
            multiple = c.GetAtomNames(r.requestor, "MULTIPLE").value_or(std::vector<std::string>{});
            Atom type;
            int format;
            unsigned long n = 0, after;
            unsigned char* data = nullptr;
            // Reads up to 1024 items, that is 512 pairs, and leaves the property in place for the
            // requestor. If nothing can be read, n stays 0 and the list is empty.
            XGetWindowProperty(c.dpy(), r.requestor, r.property, 0, 1024, False, AnyPropertyType,
                               &type, &format, &n, &after, &data);
            std::vector<long> pairs(reinterpret_cast<long*>(data),
                                    reinterpret_cast<long*>(data) + n);
            if (data) XFree(data);
            // Each pair is a target and the property to write it to. The bound i + 1 leaves out a
            // last item without a partner.
            for (size_t i = 0; i + 1 < pairs.size(); i += 2)
                Answer(r.requestor, static_cast<Atom>(pairs[i]), static_cast<Atom>(pairs[i + 1]));
            Notify(r, r.property);
        } else {
            Answer(r.requestor, r.target, r.property);
            Notify(r, r.property);
        }
        XFlush(c.dpy());
    }
    // Asks the manager for SAVE_TARGETS and serves it until it answers.
    bool Save() {
        // The manager fetches the data from this same client before it answers, so the wait below
        // must keep handling events. saveAnswered is never reset: use one Owner for one save.
        XConvertSelection(c.dpy(), c.atom("CLIPBOARD_MANAGER"), c.atom("SAVE_TARGETS"),
                          c.atom("SAVE_RESULT"), w, CurrentTime);
        XFlush(c.dpy());
        return harness::WaitUntil(
            [&] {
                while (XPending(c.dpy())) {
                    XEvent ev;
                    XNextEvent(c.dpy(), &ev);
                    Handle(ev);
                }
                return saveAnswered;
            },
            20s);
    }
    harness::XClient& c;
    std::vector<std::pair<std::string, std::string>> offers;
    Window w;
    // A flat list of names: target, property, target, property and so on.
    std::vector<std::string> multiple;
    bool saveAnswered = false;
    // None before the answer and also after a refusal; saveAnswered tells the two apart.
    Atom saveResult = None;
    Window incrWindow = None;
    Atom incrProp = None;
    std::string incrData;
    // -1 when no transfer is running, which is also the sign that the last one ran to its end.
    long incrOffset = -1;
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
    EXPECT_EQ(r.Atoms("ANSWER"),
              (std::vector<std::string>{"TARGETS", "TIMESTAMP", "SAVE_TARGETS"}));
    // The manager selection serves only the listed targets, so any text target must be refused
    // with None.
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
    // The rfind from position 0 below is a starts-with test: only the first two lines have a fixed
    // order here.
    harness::RunResult t = Paste("TARGETS");
    ASSERT_EQ(t.code, 0) << t.err;
    // TARGETS and MULTIPLE, then the stored targets newest first: the last
    // of GTK's text targets comes first.
    EXPECT_EQ(t.out.rfind("TARGETS\nMULTIPLE\n", 0), 0u) << t.out;
    EXPECT_NE(t.out.find("UTF8_STRING"), std::string::npos) << t.out;
    // Without a level folder no copy is written to disk.
    EXPECT_EQ(harness::ReadFile(tree->home() + "/.zor/clipboard"), "");
}

// An owner that asks for a save and never answers the manager holds it up
// for a few seconds only: a GTK program's store that comes meanwhile waits
// for its turn and outlives the program.
TEST_F(ClipboardTest, AStuckOwnerDelaysTheNextStoreOnly) {
    StartWm();
    WaitForManager();
    harness::XClient stuck(xvfb->display());
    ASSERT_TRUE(stuck.ok());
    const Window sw = XCreateSimpleWindow(stuck.dpy(), stuck.root(), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(stuck.dpy(), stuck.atom("CLIPBOARD"), sw, CurrentTime);
    // This save reaches the server before GtkStore begins, so the manager has the stuck request in
    // hand first. Nobody will serve the data that it then asks sw for.
    XConvertSelection(stuck.dpy(), stuck.atom("CLIPBOARD_MANAGER"), stuck.atom("SAVE_TARGETS"),
                      None, sw, CurrentTime);
    stuck.Sync();  // and never reads an event again
    GtkStore("stored after the stuck one");
    harness::RunResult p = Paste();
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out, "stored after the stuck one") << wm->Log();
}

TEST_F(ClipboardTest, LargeCopyTravelsInPiecesBothWays) {
    StartWm();
    std::string big(kThreshold + 1, 'x');
    // Changes every 97th byte, for example 'a' at 0 and 't' at 97 (97 % 26 is 19), so that pieces
    // lost or swapped on the way show in the comparison.
    for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
    GtkStore(big);
    harness::RunResult p = Paste("UTF8_STRING");
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out.size(), big.size());
    // Compared with == inside EXPECT_TRUE so that a failure does not print both large strings.
    EXPECT_TRUE(p.out == big);
}

TEST_F(ClipboardTest, FetchSkipsPixmapAndBlacklistedTargets) {
    StartWm();
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.WaitFor([&] { return Owner(c, "CLIPBOARD_MANAGER") != None; }));
    {
        ::Owner owner(c, {{"TIMESTAMP", ""}, {"UTF8_STRING", "fetched"}, {"PIXMAP", ""}});
        ASSERT_TRUE(owner.Save());
        EXPECT_NE(owner.saveResult, None);
        // The pairs (target, target) for the two that are kept.
        EXPECT_EQ(owner.multiple, (std::vector<std::string>{"TIMESTAMP", "TIMESTAMP", "UTF8_STRING",
                                                            "UTF8_STRING"}));
        // A save that worked leaves a list with the single atom NULL in the property that Save
        // named.
        EXPECT_EQ(c.GetAtomNames(owner.w, "SAVE_RESULT"), std::vector<std::string>{"NULL"});
        // Stands in for the exit of the program, since the connection stays open. The owner
        // handles events only inside Save, so from here on a paste can be answered only by the
        // manager.
        XDestroyWindow(c.dpy(), owner.w);
        c.Sync();
    }
    ASSERT_TRUE(c.WaitFor([&] { return Owner(c, "CLIPBOARD") != None; }));
    EXPECT_EQ(Paste().out, "fetched");
}

TEST_F(ClipboardTest, BlacklistedTargetIsNotFetched) {
    SetUpBlacklist();
    StartWm();
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.WaitFor([&] { return Owner(c, "CLIPBOARD_MANAGER") != None; }));
    ::Owner owner(c, {{"UTF8_STRING", "open"}, {"text/x-secret-password", "hidden"}});
    ASSERT_TRUE(owner.Save());
    EXPECT_EQ(owner.multiple, (std::vector<std::string>{"UTF8_STRING", "UTF8_STRING"}));
    EXPECT_TRUE(wm->WaitForLog("type 'text/x-secret-password' blacklisted in item='secret'!"));
    XDestroyWindow(c.dpy(), owner.w);
    c.Sync();
    EXPECT_EQ(Paste().out, "open");
    // The refused type must not be offered later either, so xclip has to fail on it.
    EXPECT_NE(Paste("text/x-secret-password").code, 0);
}

TEST_F(ClipboardTest, IncomingInPiecesAndHostileRequestors) {
    StartWm();
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.WaitFor([&] { return Owner(c, "CLIPBOARD_MANAGER") != None; }));
    std::string big(kThreshold + 1, 'y');
    for (size_t i = 0; i < big.size(); i += 101) big[i] = static_cast<char>('A' + i % 26);
    {
        ::Owner owner(c, {{"UTF8_STRING", big}});
        ASSERT_TRUE(owner.Save());
        EXPECT_NE(owner.saveResult, None);
        // Only the empty last piece sets -1. This shows that the manager had read everything by
        // the time it answered the save.
        EXPECT_EQ(owner.incrOffset, -1) << "the transfer did not end";
        XDestroyWindow(c.dpy(), owner.w);
        c.Sync();
    }
    harness::RunResult p = Paste("UTF8_STRING");
    ASSERT_EQ(p.out.size(), big.size());
    EXPECT_TRUE(p.out == big);

    // The answer to a requestor of our own is an INCR transfer; the
    // requestor dies in the middle of it.
    {
        Requestor r(c);
        Atom got = None;
        ASSERT_TRUE(r.Convert("CLIPBOARD", "UTF8_STRING", "BIG", &got));
        ASSERT_EQ(got, c.atom("BIG"));
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        // Reading with delete set to True removes the INCR property, which asks the sender for its
        // first piece. The window is destroyed right after that, with the transfer still open.
        ASSERT_EQ(XGetWindowProperty(c.dpy(), r.w, got, 0, 16, True, AnyPropertyType, &type,
                                     &format, &n, &after, &data),
                  Success);
        EXPECT_EQ(type, c.atom("INCR"));
        if (data) XFree(data);
        c.Sync();
        XDestroyWindow(c.dpy(), r.w);
        c.Sync();
    }
    // An odd ATOM_PAIR list: the trailing item is ignored.
    {
        Requestor r(c);
        // One whole pair, UTF8_STRING into P1, and then TARGETS with no property to go with it.
        // The request as a whole must still succeed.
        long pairs[3] = {static_cast<long>(c.atom("UTF8_STRING")), static_cast<long>(c.atom("P1")),
                         static_cast<long>(c.atom("TARGETS"))};
        XChangeProperty(c.dpy(), r.w, c.atom("PAIRS"), c.atom("ATOM_PAIR"), 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(pairs), 3);
        Atom got = None;
        ASSERT_TRUE(r.Convert("CLIPBOARD", "MULTIPLE", "PAIRS", &got));
        EXPECT_EQ(got, c.atom("PAIRS"));
        // An empty list and a missing one are refused.
        XChangeProperty(c.dpy(), r.w, c.atom("EMPTY"), c.atom("ATOM_PAIR"), 32, PropModeReplace,
                        nullptr, 0);
        ASSERT_TRUE(r.Convert("CLIPBOARD", "MULTIPLE", "EMPTY", &got));
        EXPECT_EQ(got, None);
        // MISSING was never written on this window, so there is no list to read at all.
        ASSERT_TRUE(r.Convert("CLIPBOARD", "MULTIPLE", "MISSING", &got));
        EXPECT_EQ(got, None);
    }
    // A save while contents are held is refused.
    {
        Requestor r(c);
        // Starts as some other atom, so that the None checked below can only come from the answer.
        Atom got = c.atom("X");
        ASSERT_TRUE(r.Convert("CLIPBOARD_MANAGER", "SAVE_TARGETS", nullptr, &got));
        EXPECT_EQ(got, None);
    }
    // The held text must have survived the dead requestor, the odd lists and the refused save.
    EXPECT_EQ(Paste("UTF8_STRING").out.size(), big.size());
}

// The four raw bytes in the machine's own order. They often include zero bytes, so the length is
// passed to the string instead of relying on a terminator.
std::string Int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// One stored target as it lies in a level file. The length is a separate argument so that a test
// can make it disagree with the data. Record(14, ...) with "level one copy" gives 50 bytes: 4 + 1
// + 11 + 1 + 11 + 1 + 4 + 1 + 14 + 2.
std::string Record(int32_t length, const std::string& target, const std::string& type,
                   int32_t format, const std::string& data) {
    return Int(length) + "\n" + target + "\n" + type + "\n" + Int(format) + "\n" + data + "\n\n";
}

TEST_F(ClipboardTest, ClipboardFollowsThroughLevelFiles) {
    const std::string level = tree->home() + "/mac/lvl2/.zor";
    ASSERT_EQ(system(("mkdir -p '" + level + "'").c_str()), 0);
    const std::string other = level + "/clipboard";
    ASSERT_TRUE(harness::WriteFile(other, ""));
    StartWm();
    // The file of the other level was created before the start, and the log line must list it
    // among the watched files.
    ASSERT_TRUE(wm->WaitForLog("Clipboard watching for"));
    EXPECT_NE(wm->Log().find("," + other), std::string::npos) << wm->Log();

    // A copy at this level is written into the own file, privately.
    const std::string own = tree->home() + "/.zor/clipboard";
    pid_t gtk = GtkHold("level one copy");
    ASSERT_GT(gtk, 0);
    const std::string expected = Record(14, "UTF8_STRING", "UTF8_STRING", 8, "level one copy");
    // Searched for rather than compared with the whole file, as GTK offers other text targets that
    // may be stored next to this one.
    EXPECT_TRUE(harness::WaitUntil(
        [&] { return harness::ReadFile(own).find(expected) != std::string::npos; }, 20s))
        << harness::ReadFile(own).size();
    struct stat st;
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    // The mask keeps the special bits as well, so the mode must be exactly read and write for the
    // user.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    EXPECT_NE(Owner(c, "CLIPBOARD"), ClipboardWindow(c)) << "the manager took a live clipboard";
    // The live owner has to be gone before the other level's text can be expected here; otherwise
    // a paste would still get "level one copy".
    kill(gtk, SIGTERM);
    harness::WaitExit(gtk, 10s);

    // A copy written by the other level's manager is pasted here.
    ASSERT_TRUE(
        harness::WriteFile(other, Record(10, "UTF8_STRING", "UTF8_STRING", 8, "from lvl 2")));
    // Pastes again and again, because the manager notices the changed file some time after the
    // write.
    EXPECT_TRUE(harness::WaitUntil([&] { return Paste().out == "from lvl 2"; }, 20s));

    // Damaged files leave the clipboard as it was.
    const char* bad[] = {"0123456789abcdef", nullptr, nullptr};
    // The header promises 900 bytes but only 5 follow.
    std::string overLength = Record(900, "UTF8_STRING", "UTF8_STRING", 8, "short");
    // The length is right, but X properties have only formats 8, 16 and 32.
    std::string format7 = Record(3, "UTF8_STRING", "UTF8_STRING", 7, "abc");
    std::string files[] = {bad[0], overLength, format7};
    size_t refused = 0;
    for (const std::string& f : files) {
        ASSERT_TRUE(harness::WriteFile(other, f));
        ++refused;
        // The log keeps the earlier refusals, so the count has to grow with each file: 1, then 2,
        // then 3. A plain search would be satisfied by the first one.
        EXPECT_TRUE(harness::WaitUntil(
            [&] { return harness::CountInLog(wm->Log(), "' not loaded: ") >= refused; }, 20s))
            << f.size();
        EXPECT_EQ(Paste().out, "from lvl 2");
    }
}

TEST_F(ClipboardTest, RequestorThatNeverReadsStallsNothing) {
    StartWm();
    GtkStore(std::string(3 * kThreshold, 'z'));
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    std::vector<std::unique_ptr<Requestor>> stalled;
    for (int i = 0; i < 5; ++i) {
        // All five windows share the connection c. None of them reads or deletes its property, so
        // each transfer stays at the INCR announcement.
        stalled.push_back(std::make_unique<Requestor>(c));
        Atom got = None;
        ASSERT_TRUE(stalled.back()->Convert("CLIPBOARD", "UTF8_STRING", "BIG", &got));
        ASSERT_EQ(got, c.atom("BIG"));  // an INCR transfer that is never read
    }
    // Windows are managed and functions run meanwhile.
    Window w = c.CreateWindow(20, 20, 200, 100, "while-stalled");
    c.Map(w);
    EXPECT_TRUE(harness::WaitManaged(c, w, std::chrono::seconds(5)));
    const std::string fifo = harness::FifoPath(*tree, xvfb->display());
    // Repeated until the write succeeds. The name is no known function, so the complaint in the
    // log proves that the command was read and handled while the transfers were waiting.
    ASSERT_TRUE(harness::WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_PING_STALL\n"); }));
    EXPECT_TRUE(
        wm->WaitForLog("invalid function name: 'ZORWM_PING_STALL", std::chrono::seconds(5)));
    // Another requestor is served whole while the others wait.
    EXPECT_EQ(Paste("UTF8_STRING").out.size(), 3 * kThreshold);
    // Requestors that die take their transfers with them.
    for (auto& r : stalled) XDestroyWindow(c.dpy(), r->w);
    // The server has destroyed the five windows when this returns, so the idle wait that follows
    // covers the clean-up of their transfers.
    c.Sync();
    harness::WaitIdle(c);
}

}  // namespace
