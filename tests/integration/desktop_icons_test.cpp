// The real dar-od with a desktop folder of awkward names: the icons' windows
// and places, opening by double click (the exact path reaches the program,
// no shell sees it), selection, drags, the positions file, the refresh that
// touches only the changed icon, and the icon-menu file functions.
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/dialog_probe.h"
#include "harness/fifo.h"
#include "harness/restart.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include "harness/cursor_probe.h"
#include "harness/managed.h"
#include "harness/screen_probe.h"
#include "harness/xclient.h"
#include "helpers/xdnd_peer.h"

using namespace harness;

namespace {

struct Box {
    Window w = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
    std::string name;
    bool inputOnly = false;
    bool mapped = false;
};

class DesktopIconsTest : public WmTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "1920x1080x24"}; }
    std::string Desktop() const { return tree->home() + "/Desktop"; }
    std::string Marks() const { return tree->root() + "/argv"; }
    std::string Bin() const { return tree->root() + "/bin"; }
    static bool Exists(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
        harness::Run({"mkdir", "-p", path.substr(0, path.rfind('/'))});
        WriteFile(path, text);
        chmod(path.c_str(), mode);
    }
    // A program on PATH that appends each of its arguments, NUL-ended, to
    // a file of its name in the marks folder.
    void Fake(const std::string& name) {
        Put(Bin() + "/" + name,
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done >> '" + Marks() + "/" +
                name + "'\nprintf 'END\\0' >> '" + Marks() + "/" + name + "'\n",
            0755);
    }
    std::vector<std::string> Recorded(const std::string& name) {
        std::string all = ReadFile(Marks() + "/" + name);
        std::vector<std::string> words;
        size_t start = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == '\0') {
                words.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        return words;
    }
    bool WaitRecorded(const std::string& name) {
        return x->WaitFor([&] { return Exists(Marks() + "/" + name); }, std::chrono::seconds(10));
    }
    void SetRc(const std::string& from, const std::string& to) {
        std::string path = tree->system() + "/en.rar-orud";
        std::string rc = ReadFile(path);
        size_t at = rc.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        rc.replace(at, from.size(), to);
        WriteFile(path, rc);
    }
    void AddKeys(const std::string& lines) {
        std::string path = tree->system() + "/keyshortcutrc";
        WriteFile(path, ReadFile(path) + lines);
    }
    // The fixture: an entry, a folder, a link to it, a broken link, and
    // files whose names a shell or a line-based format would misread.
    void Fixture() {
        harness::Run({"mkdir", "-p", Marks(), Desktop()});
        Fake("recorder");
        Put(Desktop() + "/recorder.desktop",
            "[Desktop Entry]\nType=Application\nName=Recorder\nExec=recorder %f\n");
        harness::Run({"mkdir", "-p", Desktop() + "/Folder"});
        symlink("Folder", (Desktop() + "/Link").c_str());
        symlink("/nonexistent/target", (Desktop() + "/Broken").c_str());
        for (const std::string& n : Names()) Put(Desktop() + "/" + n, "text\n");
        // Plain text opens with the recorder.
        Put(tree->home() + "/.local/share/applications/rec.desktop",
            "[Desktop Entry]\nType=Application\nName=Rec\nExec=recorder "
            "%f\nMimeType=text/plain;\n");
        Put(tree->home() + "/.config/mimeapps.list",
            "[Default Applications]\ntext/plain=rec.desktop\n");
    }
    static std::vector<std::string> Names() {
        return {"with blank.txt",
                "quote'\"s.txt",
                "$(touch pwned).txt",
                "new\nline.txt",
                std::string("byte\xff.txt"),
                "an overlong title that wraps into more than two lines of the icon cell.txt"};
    }
    void Start(const std::vector<std::string>& extra = {}) {
        Env env{{"PATH", Bin() + ":" + std::string(getenv("PATH"))}};
        StartWm(extra, env);
        x = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
        // The icon keys and the dialogs' keys must not meet the keymap
        // being loaded.
        WaitKeymapApplied(*x);
    }
    // The override-redirect children of the root with their geometry.
    std::vector<Box> Windows() {
        std::vector<Box> out;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), x->root(), &root, &parent, &kids, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), kids[i], &a) || !a.override_redirect) continue;
            Box b{kids[i], a.x, a.y, static_cast<unsigned>(a.width),
                  static_cast<unsigned>(a.height)};
            b.inputOnly = a.c_class == InputOnly;
            b.mapped = a.map_state == IsViewable;
            char* name = nullptr;
            if (XFetchName(x->dpy(), kids[i], &name) && name) {
                b.name = name;
                XFree(name);
            }
            out.push_back(b);
        }
        if (kids) XFree(kids);
        return out;
    }
    // The input windows of the icons, by title.
    std::map<std::string, Box> Icons() {
        std::map<std::string, Box> m;
        for (const Box& b : Windows())
            if (b.inputOnly && !b.name.empty() && b.mapped) m[b.name] = b;
        return m;
    }
    // The title window of an icon: the output window below its image.
    Box TitleOf(const Box& icon) {
        for (const Box& b : Windows())
            if (!b.inputOnly && b.mapped && b.y == icon.y + 54 && b.x >= icon.x &&
                b.x < icon.x + static_cast<int>(icon.width))
                return b;
        return Box{};
    }
    // New files in the folder are seen at the next change of its time.
    void TouchDesktop() {
        struct timeval t[2];
        gettimeofday(&t[0], nullptr);
        t[0].tv_sec += 5;
        t[1] = t[0];
        utimes(Desktop().c_str(), t);
    }
    bool WaitIcon(const std::string& name) {
        return x->WaitFor([&] { return Icons().count(name) > 0; });
    }
    // Every icon of the fixture is made and in its final place: positions
    // read before that may belong to another icon by the time of a click.
    bool WaitFixtureIcons() {
        std::map<std::string, Box> last;
        return x->WaitFor([&] {
            std::map<std::string, Box> now = Icons();
            bool stable = now.size() >= 10 && now.size() == last.size();
            for (auto it = now.begin(); stable && it != now.end(); ++it) {
                auto old = last.find(it->first);
                stable = old != last.end() && old->second.x == it->second.x &&
                         old->second.y == it->second.y;
            }
            last = now;
            return stable;
        });
    }
    bool WaitNoIcon(const std::string& name) {
        return x->WaitFor([&] { return Icons().count(name) == 0; });
    }
    void Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = harness::Run(argv, {{"DISPLAY", xvfb->display()}});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void ClickIcon(const Box& b, int clicks = 1, const std::string& button = "1") {
        Xdotool({"mousemove", std::to_string(b.x + b.width / 2), std::to_string(b.y + 10)});
        Xdotool({"click", "--repeat", std::to_string(clicks), "--delay", "80", button});
    }
    unsigned long Pixel(int px, int py) { return harness::PixelAt(*x, x->root(), px, py); }
    std::string Shot(const std::string& name) {
        return harness::Screenshot(xvfb->display(), "desktop-icons-" + name);
    }
    void TearDown() override {
        x.reset();
        WmTest::TearDown();
    }
    std::unique_ptr<XClient> x;
};

TEST_F(DesktopIconsTest, IconsShowTheFolderInColumnsWithTheirWindows) {
    Fixture();
    Start();
    for (const std::string& n : {"Recorder", "Folder", "Link", "Broken", "with blank.txt"})
        ASSERT_TRUE(WaitIcon(n)) << n << " " << Shot("names");
    auto icons = Icons();
    // Four windows per icon: image, title, input, drag (unmapped).
    int inputs = 0, outputs = 0;
    for (const Box& b : Windows()) (b.inputOnly ? inputs : outputs)++;
    EXPECT_GE(outputs, 3 * inputs) << Shot("windows");
    // Filled column by column: the first column's icons share their x.
    std::map<int, int> perColumn;
    for (auto& [name, b] : icons) perColumn[b.x]++;
    EXPECT_GE(perColumn.begin()->second, 2);
    Shot("icons");
}

// A double click runs the entry; a plain file opens with its MIME default,
// which gets the exact bytes of the path; no shell ever sees a name.
TEST_F(DesktopIconsTest, DoubleClickOpensWithTheExactPath) {
    Fixture();
    Start();
    ASSERT_TRUE(WaitFixtureIcons());
    auto icons = Icons();
    ClickIcon(icons["Recorder"], 2);
    ASSERT_TRUE(WaitRecorded("recorder")) << Shot("entry") << wm->Log();
    EXPECT_EQ(Recorded("recorder"), (std::vector<std::string>{"END"}));
    unlink((Marks() + "/recorder").c_str());
    const std::string name = "$(touch pwned).txt";
    ASSERT_TRUE(icons.count(name));
    ClickIcon(icons[name], 2);
    ASSERT_TRUE(WaitRecorded("recorder")) << wm->Log();
    EXPECT_EQ(Recorded("recorder"), (std::vector<std::string>{Desktop() + "/" + name, "END"}));
    for (const std::string& dir : {Desktop(), tree->home(), tree->root(), std::string(".")})
        EXPECT_FALSE(Exists(dir + "/pwned")) << dir;
}

// A press selects (the title shows DesktopActiveColor), Control adds to the
// selection, a press on the free desktop with a band selects what it
// touches.
TEST_F(DesktopIconsTest, SelectionByClicksAndRubberBand) {
    Fixture();
    Start();
    ASSERT_TRUE(WaitFixtureIcons());
    auto icons = Icons();
    const Box& a = icons["Recorder"];
    const Box& b = icons["Folder"];
    // A selected title is filled with DesktopActiveColor inside a dashed
    // frame in the built-in yellow.
    auto lit = [&](const Box& i) {
        const Box t = TitleOf(i);
        return Pixel(t.x, t.y) == 0xf5db95;
    };
    EXPECT_FALSE(lit(a));
    ClickIcon(a);
    EXPECT_TRUE(x->WaitFor([&] { return lit(a); })) << Shot("selected");
    // The press gave the icon's input window the focus.
    auto active = x->GetWindows(x->root(), "_NET_ACTIVE_WINDOW");
    ASSERT_TRUE(active && !active->empty());
    EXPECT_EQ((*active)[0], a.w);
    Xdotool({"keydown", "ctrl"});
    ClickIcon(b);
    Xdotool({"keyup", "ctrl"});
    EXPECT_TRUE(x->WaitFor([&] { return lit(a) && lit(b); })) << Shot("control");
    // Without Control a press on a selected icon keeps the selection.
    Xdotool({"mousemove", std::to_string(b.x + b.width / 2), std::to_string(b.y + 45)});
    Xdotool({"click", "1"});
    EXPECT_TRUE(lit(a) && lit(b));
    // A band from the free desktop over the first column's top icons.
    Xdotool({"mousemove", "600", "5"});
    Xdotool({"mousedown", "1"});
    Xdotool({"mousemove", "300", "50"});
    Xdotool({"mousemove", "10", "150"});
    Xdotool({"mouseup", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return !lit(a) && !lit(b); })) << Shot("band");
}

// A drag past the threshold moves the icon to the cell under the pointer;
// a shorter motion is a click.
TEST_F(DesktopIconsTest, DragLandsOnTheGridAndShortMovesAreClicks) {
    Fixture();
    Start();
    ASSERT_TRUE(WaitIcon("Folder"));
    const Box f = Icons()["Folder"];
    auto drag = [&](int fromX, int fromY, int dx, int dy, bool escape) {
        Xdotool({"mousemove", std::to_string(fromX), std::to_string(fromY)});
        Xdotool({"mousedown", "1"});
        for (int step = 1; step <= 4; ++step)
            Xdotool({"mousemove", std::to_string(fromX + step * dx / 4),
                     std::to_string(fromY + step * dy / 4)});
        if (escape) Xdotool({"key", "Escape"});
        Xdotool({"mouseup", "1"});
    };
    drag(f.x + 40, f.y + 20, 600, 400, false);
    ASSERT_TRUE(x->WaitFor([&] { return Icons()["Folder"].x != f.x; })) << Shot("drag");
    const Box g = Icons()["Folder"];
    EXPECT_NEAR(g.x, f.x + 600, 96);
    EXPECT_EQ(g.x % 96, 0) << g.x;
    EXPECT_EQ(g.y % 96, 0) << g.y;
    // Escape during a drag, or a move below the threshold: it stays.
    drag(g.x + 40, g.y + 20, 300, 300, true);
    drag(g.x + 10, g.y + 40, 1, 1, false);
    x->Sync();
    EXPECT_EQ(Icons()["Folder"].x, g.x);
    EXPECT_EQ(Icons()["Folder"].y, g.y);
}

// SIGTERM during an icon drag ends dar-od in order at once.
TEST_F(DesktopIconsTest, TerminationEndsAnIconDrag) {
    Fixture();
    Start();
    ASSERT_TRUE(WaitIcon("Folder"));
    const Window client = x->CreateWindow(900, 500, 200, 100, "kept");
    x->Map(client);
    ASSERT_TRUE(WaitManaged(*x, client)) << wm->Log();
    const Box f = Icons()["Folder"];
    auto mapped = [&] {
        int n = 0;
        for (const Box& b : Windows()) n += b.mapped;
        return n;
    };
    const int before = mapped();
    Xdotool({"mousemove", std::to_string(f.x + 40), std::to_string(f.y + 20)});
    Xdotool({"mousedown", "1"});
    Xdotool({"mousemove", std::to_string(f.x + 200), std::to_string(f.y + 200)});
    Xdotool({"mousemove", std::to_string(f.x + 400), std::to_string(f.y + 300)});
    // The drag window shows: the loop runs.
    ASSERT_TRUE(x->WaitFor([&] { return mapped() > before; })) << Shot("icon-drag");
    EXPECT_EQ(StopGivesClientsBack(*wm, *x, {client}), "");
    Xdotool({"mouseup", "1"});
    expectRunningAtEnd = false;
}

// A GTK 3 window that takes dropped files and prints each path's bytes.
const char* kGtkDropTarget = R"(import os, sys, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, Gdk, GLib
w = Gtk.Window(type=Gtk.WindowType.POPUP)
w.move(900, 500)
w.set_default_size(200, 200)
w.drag_dest_set(Gtk.DestDefaults.ALL, [Gtk.TargetEntry.new('text/uri-list', 0, 0)],
                Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
def received(widget, ctx, x, y, data, info, time):
    for u in data.get_uris():
        print('path ' + os.fsencode(GLib.filename_from_uri(u)[0]).hex(), flush=True)
w.connect('drag-data-received', received)
w.connect('map-event', lambda *a: print('ready', flush=True))
w.show_all()
GLib.timeout_add_seconds(30, Gtk.main_quit)
Gtk.main()
)";

// An icon dragged onto another program's window offers its file there; the
// icon stays where it was.
TEST_F(DesktopIconsTest, AnIconDraggedOntoAProgramOffersItsFile) {
    Fixture();
    Start();
    ASSERT_TRUE(WaitIcon("with blank.txt"));
    const std::string script = tree->root() + "/target.py", out = tree->root() + "/target.out";
    WriteFile(script, kGtkDropTarget);
    Env genv = tree->env(xvfb->display());
    genv["NO_AT_BRIDGE"] = "1";
    genv["GDK_BACKEND"] = "x11";
    genv["ASAN_OPTIONS"] = "";
    pid_t gtk = Spawn({"/usr/bin/python3", script}, genv, out, tree->root() + "/target.err");
    ASSERT_TRUE(
        WaitUntil([&] { return ReadFile(out).find("ready") == 0; }, std::chrono::seconds(20)))
        << ReadFile(tree->root() + "/target.err");
    const Box b = Icons()["with blank.txt"];
    Xdotool({"mousemove", std::to_string(b.x + b.width / 2), std::to_string(b.y + 20)});
    Xdotool({"mousedown", "1"});
    for (int step = 1; step <= 6; ++step)
        Xdotool({"mousemove", std::to_string(b.x + (1000 - b.x) * step / 6),
                 std::to_string(b.y + (600 - b.y) * step / 6)});
    Xdotool({"mouseup", "1"});
    std::string hex;
    for (unsigned char c : Desktop() + "/with blank.txt") {
        char h[3];
        snprintf(h, sizeof h, "%02x", c);
        hex += h;
    }
    EXPECT_TRUE(
        WaitUntil([&] { return ReadFile(out).find("path " + hex + "\n") != std::string::npos; },
                  std::chrono::seconds(10)))
        << ReadFile(out) << wm->Log();
    EXPECT_EQ(Icons()["with blank.txt"].x, b.x);
    EXPECT_EQ(Icons()["with blank.txt"].y, b.y);
    EXPECT_TRUE(wm->Alive());
    kill(gtk, SIGTERM);
    WaitExit(gtk, std::chrono::seconds(5));
}

// While an icon is dragged over another program's window, that program hears
// XdndEnter and XdndPosition at every move, and the cursor shows its answer:
// normal where it accepts, the circle where it refuses; leaving it sends
// XdndLeave; a release where it refuses sends no drop.
TEST_F(DesktopIconsTest, DraggingOverAProgramShowsItsAnswer) {
    Fixture();
    // The second press comes soon after the first drag: no double click.
    const std::string rc = tree->system() + "/en.rar-orud";
    ASSERT_TRUE(WriteFile(rc, ReadFile(rc) + "\n[Variables]\nDoubleClickTime = 50\n"));
    Start();
    ASSERT_TRUE(WaitIcon("with blank.txt"));
    const CursorImage normal = FontCursorImage(x->dpy(), XC_left_ptr);
    const CursorImage circle = FontCursorImage(x->dpy(), XC_circle);
    ASSERT_FALSE(normal == circle);
    // Accepts left of x = 1300.
    XdndTarget target(xvfb->display(), 1100, 400, 400, 300, 1300);
    ASSERT_TRUE(target.ok());
    x->Sync();
    const Box b = Icons()["with blank.txt"];
    auto count = [&](const std::string& what) {
        const std::vector<std::string> h = target.heard();
        return std::count(h.begin(), h.end(), what);
    };
    auto move = [&](int px, int py) {
        Xdotool({"mousemove", std::to_string(px), std::to_string(py)});
    };
    auto cursorIs = [&](const CursorImage& c) {
        return x->WaitFor([&] { return CurrentCursor(x->dpy()) == c; });
    };
    auto shown = [&] {
        long n = 0;
        for (const Box& w : Windows()) n += w.mapped && !w.inputOnly;
        return n;
    };
    for (const bool dropThere : {true, false}) {
        move(b.x + static_cast<int>(b.width) / 2, b.y + 20);
        const long before = shown();
        Xdotool({"mousedown", "1"});
        for (int step = 1; step <= 4; ++step) move(b.x + 40 * step, b.y + 20 + 30 * step);
        // The drag window is up (the pointer was warped onto the icon).
        ASSERT_TRUE(x->WaitFor([&] { return shown() > before; }));
        const long enters = count("enter"), positions = count("position");
        move(1150, 500);
        move(1160, 510);
        EXPECT_TRUE(x->WaitFor([&] { return count("position") >= positions + 2; }))
            << ::testing::PrintToString(target.heard()) << Shot("xdnd-drag") << wm->Log();
        EXPECT_EQ(count("enter"), enters + 1);
        EXPECT_TRUE(cursorIs(normal)) << "accepted";
        move(1400, 520);
        EXPECT_TRUE(cursorIs(circle)) << "refused";
        // Off the target, over the free desktop: it hears the drag leave.
        const long leaves = count("leave");
        move(800, 520);
        EXPECT_TRUE(x->WaitFor([&] { return count("leave") == leaves + 1; }));
        EXPECT_TRUE(cursorIs(normal));
        move(dropThere ? 1200 : 1450, 500);
        move(dropThere ? 1210 : 1460, 505);
        EXPECT_TRUE(cursorIs(dropThere ? normal : circle));
        Xdotool({"mouseup", "1"});
        if (dropThere) {
            EXPECT_TRUE(x->WaitFor([&] { return !target.dropped().empty(); })) << wm->Log();
            // Exactly the list: no zero byte after its last line.
            EXPECT_EQ(target.dropped(), "file://" + Desktop() + "/with%20blank.txt\r\n");
        } else {
            EXPECT_TRUE(x->WaitFor([&] { return count("leave") == leaves + 2; }))
                << ::testing::PrintToString(target.heard());
            EXPECT_EQ(count("drop"), 1);
        }
        EXPECT_TRUE(cursorIs(normal));
        // The icon stays where it was.
        EXPECT_EQ(Icons()["with blank.txt"].x, b.x);
        EXPECT_EQ(Icons()["with blank.txt"].y, b.y);
    }
    EXPECT_TRUE(wm->Alive());
}

// The positions file: a section gives a cell, a column number, two sections
// on one cell, values off the work area; at exit every icon is written, the
// folder's own section stays and a section of a deleted file goes.
TEST_F(DesktopIconsTest, PositionsAreReadAndWrittenBack) {
    Fixture();
    Put(Desktop() + "/.directory",
        "[Desktop Entry]\nType=Directory\nName=Desk\n\n"
        "[IconPosition::Folder]\nX = 100002\nY = 384\n\n"
        "[IconPosition::Link]\nX = 192\nY = 192\n\n"
        "[IconPosition::Broken]\nX = 192\nY = 192\n\n"
        "[IconPosition::recorder.desktop]\nX = 99999999999\nY = -5\n\n"
        "[IconPosition::with blank.txt]\nX = abc\nY = 3\n\n"
        "[IconPosition::gone.txt]\nX = 5\nY = 5\n");
    // ZORWM_EXIT asks only the plain question.
    SetRc("UseSM = true", "UseSM = false");
    SetRc("UseExitDialog = true", "UseExitDialog = false");
    Start();
    ASSERT_TRUE(WaitFixtureIcons());
    auto icons = Icons();
    EXPECT_EQ(icons["Folder"].x, 192);
    EXPECT_EQ(icons["Folder"].y, 384);
    // Two on one cell: the later keeps it, the earlier moves to a free one.
    EXPECT_EQ(icons["Link"].x == 192 && icons["Link"].y == 192,
              !(icons["Broken"].x == 192 && icons["Broken"].y == 192));
    EXPECT_LT(icons["Recorder"].x, 1920);
    EXPECT_EQ(icons["Recorder"].y, 0) << wm->Log();
    EXPECT_NE(wm->Log().find("Bad icon position of with blank.txt"), std::string::npos);
    ASSERT_TRUE(WriteFifo(FifoPath(*tree, xvfb->display()), "ZORWM_EXIT\n"));
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
    const std::string text = ReadFile(Desktop() + "/.directory");
    EXPECT_NE(text.find("[Desktop Entry]\nType = Directory\nName = Desk"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[IconPosition::Folder]\nX = 192\nY = 384"), std::string::npos) << text;
    EXPECT_NE(text.find("[IconPosition::with blank.txt]"), std::string::npos);
    EXPECT_EQ(text.find("gone.txt"), std::string::npos) << text;
    // A name that holds a line break is not written: it would add lines.
    EXPECT_EQ(text.find("[IconPosition::new\n"), std::string::npos) << text;
}

// A file added, changed or removed: only its icon changes.
TEST_F(DesktopIconsTest, RefreshTouchesOnlyTheChangedIcon) {
    Fixture();
    Start();
    ASSERT_TRUE(WaitFixtureIcons());
    auto before = Icons();
    Put(Desktop() + "/added.txt", "new");
    TouchDesktop();
    ASSERT_TRUE(WaitIcon("added.txt")) << wm->Log();
    unlink((Desktop() + "/with blank.txt").c_str());
    TouchDesktop();
    ASSERT_TRUE(WaitNoIcon("with blank.txt")) << wm->Log();
    auto after = Icons();
    for (auto& [name, b] : before)
        if (name != "with blank.txt") {
            EXPECT_EQ(after[name].w, b.w) << name;
            EXPECT_EQ(after[name].y, b.y) << name;
        }
    // The new icon takes a free cell, not another icon's.
    for (auto& [name, b] : after)
        if (name != "added.txt")
            EXPECT_FALSE(b.x == after["added.txt"].x && b.y == after["added.txt"].y) << name;
}

// Icon functions by keys: to the trash (with its info file, the trash icon
// then full), a same-named second kept; delete of a folder with a link in
// it removes the tree, never the link's target; new files take the next
// number.
TEST_F(DesktopIconsTest, TrashDeleteAndNewItemsByKeys) {
    Fixture();
    Put(tree->root() + "/outside/keep.txt", "keep");
    symlink((tree->root() + "/outside").c_str(), (Desktop() + "/Folder/out").c_str());
    Put(Desktop() + "/.profile", "dot");
    AddKeys(
        "Ctrl|F5 = ZORWM_ICON_SEND_TO_TRASH\nCtrl|F6 = ZORWM_DELETE_ICON\n"
        "Ctrl|F7 = ZORWM_ICON_TXT_CREATE\nCtrl|F8 = ZORWM_ICON_FOLDER_CREATE\n");
    Start();
    ASSERT_TRUE(WaitFixtureIcons());
    const std::string trash = tree->home() + "/.local/share/Trash";
    auto icons = Icons();
    ClickIcon(icons["with blank.txt"]);
    SendKeys(xvfb->display(), {"ctrl+F5"});
    ASSERT_NE(WaitDialog(x->dpy(), "").body, 0u) << wm->Log();
    SendKeys(xvfb->display(), {"Return"});
    ASSERT_TRUE(x->WaitFor([&] { return Exists(trash + "/files/with blank.txt"); })) << wm->Log();
    EXPECT_NE(ReadFile(trash + "/info/with blank.txt.trashinfo")
                  .find("Path=" + Desktop() + "/with%20blank.txt"),
              std::string::npos);
    EXPECT_TRUE(WaitNoIcon("with blank.txt"));

    ClickIcon(icons["Folder"]);
    SendKeys(xvfb->display(), {"ctrl+F6"});
    ASSERT_NE(WaitDialog(x->dpy(), "").body, 0u) << wm->Log();
    SendKeys(xvfb->display(), {"Return"});
    ASSERT_TRUE(x->WaitFor([&] { return !Exists(Desktop() + "/Folder"); })) << wm->Log();
    EXPECT_EQ(ReadFile(tree->root() + "/outside/keep.txt"), "keep");

    Put(Desktop() + "/NewFile1.txt", "mine");
    SendKeys(xvfb->display(), {"ctrl+F7"});
    ASSERT_TRUE(WaitIcon("NewFile2.txt")) << wm->Log();
    EXPECT_EQ(ReadFile(Desktop() + "/NewFile1.txt"), "mine");
    SendKeys(xvfb->display(), {"ctrl+F8"});
    ASSERT_TRUE(WaitIcon("New folder1")) << wm->Log();
    struct stat st;
    ASSERT_EQ(stat((Desktop() + "/New folder1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Shot("after-functions");
}

// With OneClickRun one click runs the icon; with Control it only selects.
TEST_F(DesktopIconsTest, OneClickRunRunsOnASingleClick) {
    Fixture();
    SetRc("OneClickRun = false", "OneClickRun = true");
    Start();
    ASSERT_TRUE(WaitFixtureIcons());
    const Box r = Icons()["Recorder"];
    Xdotool({"keydown", "ctrl"});
    ClickIcon(r);
    Xdotool({"keyup", "ctrl"});
    x->Sync();
    EXPECT_FALSE(Exists(Marks() + "/recorder"));
    Xdotool({"mousemove", std::to_string(r.x + 5), std::to_string(r.y + 40)});
    Xdotool({"click", "1"});
    EXPECT_TRUE(WaitRecorded("recorder")) << wm->Log();
}

// A restart by SIGHUP keeps the places of the icons.
TEST_F(DesktopIconsTest, RestartKeepsThePlaces) {
    Fixture();
    Start();
    ASSERT_TRUE(WaitIcon("Folder"));
    const Box f = Icons()["Folder"];
    Xdotool({"mousemove", std::to_string(f.x + 40), std::to_string(f.y + 20)});
    Xdotool({"mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        Xdotool({"mousemove", std::to_string(f.x + 40 + step * 100),
                 std::to_string(f.y + 20 + step * 50)});
    Xdotool({"mouseup", "1"});
    ASSERT_TRUE(x->WaitFor([&] { return Icons()["Folder"].x != f.x; }));
    const Box moved = Icons()["Folder"];
    kill(wm->pid(), SIGHUP);
    ASSERT_TRUE(WaitForRestart(*wm, xvfb->display(), FifoPath(*tree, xvfb->display()), 1))
        << wm->Log();
    ASSERT_TRUE(WaitFixtureIcons());
    EXPECT_EQ(Icons()["Folder"].x, moved.x);
    EXPECT_EQ(Icons()["Folder"].y, moved.y);
}

}  // namespace

namespace {

// A press on the free desktop leaves no icon selected, also without moving.
TEST_F(DesktopIconsTest, APressOnTheFreeDesktopUnselectsTheIcons) {
    Fixture();
    Start();
    ASSERT_TRUE(WaitFixtureIcons());
    const Box a = Icons()["Recorder"];
    auto lit = [&](const Box& i) {
        const Box t = TitleOf(i);
        return Pixel(t.x, t.y) == 0xf5db95;
    };
    ClickIcon(a);
    ASSERT_TRUE(x->WaitFor([&] { return lit(a); })) << Shot("selected");
    Xdotool({"mousemove", "1500", "800", "click", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return !lit(a); })) << Shot("unselected");
    EXPECT_TRUE(wm->Alive());
}

}  // namespace
