// Drops from other programs onto the desktop: the proxy, the answers with
// their exact fields, the drop-action menu and the files that arrive.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/dialog_probe.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"
#include "helpers/xdnd_peer.h"

namespace {

using namespace std::chrono_literals;

// Names that must arrive intact.
const std::vector<std::string> kFiles = {"a b %20#.txt", "it's \"q\"", "third\xff", "new\nline"};

std::string FileUri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

class XdndTest : public harness::WmTest {
protected:
    // With `directoryFile` the desktop folder has its .directory before
    // dar-od starts: written later, the desktop's reload that the change
    // brings would close a drop menu open at that moment.
    void Start(const std::vector<std::string>& settings = {}, bool directoryFile = false) {
        const std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc) + "\n[Variables]\n";
        for (const std::string& s : settings) text += s + "\n";
        ASSERT_TRUE(harness::WriteFile(rc, text));
        desktop = tree->home() + "/Desktop";
        mkdir(desktop.c_str(), 0700);
        if (directoryFile)
            ASSERT_TRUE(harness::WriteFile(desktop + "/.directory", "[Desktop Entry]\n"));
        StartWm();
        x = std::make_unique<harness::XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
        ASSERT_TRUE(harness::WaitForWmCheck(*x)) << wm->Log();
        ASSERT_TRUE(harness::WaitIdle(*x)) << wm->Log();
        auto proxy = x->GetWindows(x->root(), "XdndProxy");
        ASSERT_TRUE(proxy && proxy->size() == 1) << wm->Log();
        this->proxy = (*proxy)[0];
        source = std::make_unique<harness::XdndSource>(xvfb->display());
        ASSERT_TRUE(source->ok());
    }
    // Files in a folder of their own, and their URI list.
    std::string MakeFiles() {
        const std::string from = tree->root() + "/from";
        mkdir(from.c_str(), 0700);
        std::string list;
        for (const std::string& n : kFiles) {
            harness::WriteFile(from + "/" + n, "data of " + n);
            list += FileUri(from + "/" + n) + "\r\n";
        }
        return list;
    }
    // The viewable override-redirect children of the root (menus, dialogs).
    std::vector<Window> Popups() {
        std::vector<Window> out;
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), root(), &r, &parent, &kids, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.map_state == IsViewable &&
                a.override_redirect)
                out.push_back(kids[i]);
        }
        if (kids) XFree(kids);
        return out;
    }
    // The XdndAware windows of that size below w.
    void AwareOfSize(Window w, int size, std::vector<Window>* out) {
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), w, &r, &parent, &kids, &n)) return;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.map_state == IsViewable &&
                a.width == size && x->GetCardinals(kids[i], "XdndAware"))
                out->push_back(kids[i]);
            AwareOfSize(kids[i], size, out);
        }
        if (kids) XFree(kids);
    }
    // The drop-action menu waits at the drop point; its first item copies.
    // The click waits for the menu to be shown there.
    void ChooseCopy(int px, int py) {
        const int cx = px + 20, cy = py + 10;
        ASSERT_TRUE(harness::WaitUntil([&] {
            for (Window p : Popups()) {
                int mx = 0, my = 0;
                unsigned mw = 0, mh = 0;
                if (x->RootGeometry(p, &mx, &my, &mw, &mh) && mx <= cx && my <= cy &&
                    mx + static_cast<int>(mw) > cx && my + static_cast<int>(mh) > cy)
                    return true;
            }
            return false;
        })) << wm->Log();
        ASSERT_TRUE(harness::WaitIdle(*x));
        harness::Run({"xdotool", "mousemove", std::to_string(cx), std::to_string(cy), "click", "1"},
                     tree->env(xvfb->display()));
    }
    // An XDND drop of the list at (px, py), then the menu's copy.
    void DropAndCopy(const std::string& list, int px = 400, int py = 300) {
        source->Offer(list);
        source->Enter(root(), proxy, {"text/uri-list"});
        source->Position(root(), proxy, px, py, "XdndActionCopy");
        ASSERT_TRUE(source->Wait("XdndStatus", 5s));
        source->Drop(root(), proxy);
        ASSERT_TRUE(source->Wait("XdndFinished", 5s)) << wm->Log();
        ChooseCopy(px, py);
    }
    // The input window of the desktop icon of that title, or 0.
    Window IconNamed(const std::string& title) {
        Window found = 0, r, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), root(), &r, &parent, &kids, &n)) return 0;
        for (unsigned i = 0; i < n; ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.map_state == IsViewable &&
                a.c_class == InputOnly && XFetchName(x->dpy(), kids[i], &name) && name) {
                if (title == name) found = kids[i];
                XFree(name);
            }
        }
        if (kids) XFree(kids);
        return found;
    }
    void TearDown() override {
        source.reset();
        x.reset();
        harness::WmTest::TearDown();
    }
    Window root() const { return x->root(); }
    std::unique_ptr<harness::XClient> x;
    std::unique_ptr<harness::XdndSource> source;
    Window proxy = 0;
    std::string desktop;
};

TEST_F(XdndTest, TheRootProxyNamesItselfAndSpeaksVersionFour) {
    Start();
    auto self = x->GetWindows(proxy, "XdndProxy");
    ASSERT_TRUE(self);
    EXPECT_EQ(*self, std::vector<Window>{proxy});
    auto aware = x->GetCardinals(proxy, "XdndAware");
    ASSERT_TRUE(aware);
    EXPECT_EQ(*aware, std::vector<long>{4});
}

TEST_F(XdndTest, EveryPositionIsAnsweredWithExactFields) {
    Start();
    struct Case {
        std::vector<std::string> types;
        long accepted;
    } cases[] = {
        {{"text/uri-list"}, 1},
        {{"text/plain"}, 0},
        // The fourth type comes from XdndTypeList.
        {{"text/plain", "STRING", "UTF8_STRING", "text/uri-list"}, 1},
        // A drag that ended without XdndLeave leaves no types behind.
        {{"text/plain"}, 0},
    };
    for (const Case& c : cases) {
        source->Enter(root(), proxy, c.types);
        for (int i = 0; i < 2; ++i) {
            source->Position(root(), proxy, 300 + i, 200, "XdndActionCopy");
            auto status = source->Wait("XdndStatus", 5s);
            ASSERT_TRUE(status) << c.types[0] << wm->Log();
            EXPECT_EQ(status->window, source->window());
            EXPECT_EQ(static_cast<Window>(status->data.l[0]), root());
            EXPECT_EQ(status->data.l[1], c.accepted) << c.types.back();
            EXPECT_EQ(status->data.l[2], 0);
            EXPECT_EQ(status->data.l[3], 0);
            EXPECT_EQ(static_cast<Atom>(status->data.l[4]), source->atom("XdndActionCopy"));
        }
    }
    // A position from another window than the drag's source is ignored.
    source->Position(root(), proxy, 310, 200, "XdndActionCopy", source->window() + 1);
    EXPECT_FALSE(source->Wait("XdndStatus", 500ms));
    source->Leave(root(), proxy);
    // A source that dies after its position and drop: answers to nobody,
    // no X error logged (the tear-down checks), message 96, and once it is
    // dismissed the next drag works.
    {
        harness::XdndSource dying(xvfb->display());
        dying.Offer("file:///nonexistent\r\n");
        dying.Enter(root(), proxy, {"text/uri-list"});
        dying.Position(root(), proxy, 300, 200, "XdndActionCopy");
        dying.Drop(root(), proxy);
    }
    ASSERT_NE(harness::WaitDialog(x->dpy(), "").body, 0u) << wm->Log();
    harness::SendKeys(xvfb->display(), {"Escape"});
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::FindDialog(x->dpy(), "").body == 0; }));
    source->Enter(root(), proxy, {"text/uri-list"});
    source->Position(root(), proxy, 300, 200, "XdndActionCopy");
    auto status = source->Wait("XdndStatus", 5s);
    ASSERT_TRUE(status) << wm->Log();
    EXPECT_EQ(status->data.l[1], 1);
    source->Leave(root(), proxy);
}

TEST_F(XdndTest, ADropOnTheDesktopAsksThenCopiesEveryNameIntact) {
    Start({"DesktopIconSize = 48", "IconVerticalSpacing = 20"}, true);
    const std::string list = MakeFiles();
    source->Offer(list);
    source->Enter(root(), proxy, {"text/uri-list"});
    source->Position(root(), proxy, 400, 300, "XdndActionCopy");
    ASSERT_TRUE(source->Wait("XdndStatus", 5s));
    source->Drop(root(), proxy);
    auto finished = source->Wait("XdndFinished", 5s);
    ASSERT_TRUE(finished) << wm->Log();
    EXPECT_EQ(static_cast<Window>(finished->data.l[0]), root())
        << "the window the source addressed";
    EXPECT_EQ(finished->data.l[1], 1);
    EXPECT_EQ(static_cast<Atom>(finished->data.l[2]), source->atom("XdndActionCopy"));
    ChooseCopy(400, 300);
    for (const std::string& n : kFiles)
        EXPECT_TRUE(harness::WaitUntil(
            [&] { return harness::ReadFile(desktop + "/" + n) == "data of " + n; }, 10s))
            << n << wm->Log();
    // Stored in a column from the drop point less the icon size, one icon
    // and the spacing (raised to the label font at start-up) apart.
    std::string positions;
    auto yOf = [&](const std::string& name) {
        const size_t at = positions.find("[IconPosition::" + name + "]\nX = 352\nY = ");
        return at == std::string::npos
                   ? -1
                   : std::atoi(positions.c_str() + positions.find("Y = ", at) + 4);
    };
    EXPECT_TRUE(harness::WaitUntil([&] {
        positions = harness::ReadFile(desktop + "/.directory");
        return yOf(kFiles[2]) > 0;
    }));
    const int step = yOf(kFiles[1]) - 252;
    EXPECT_EQ(yOf(kFiles[0]), 252) << positions;
    EXPECT_GE(step, 48 + 20) << positions;
    EXPECT_EQ(yOf(kFiles[2]), 252 + 2 * step) << positions;
}

// The drop-action functions, bound to keys, reach the open drop-action
// menu: a cancel closes it and drops nothing, a copy copies as its first
// item does.
TEST_F(XdndTest, DropActionFunctionsReachTheOpenMenu) {
    Start({"[ShortCutKeys]", "Ctrl|Alt|x = ZORWM_DND_CANCEL", "Ctrl|Alt|c = ZORWM_DND_COPY"});
    WaitKeymapApplied(*x);
    const std::string list = MakeFiles();
    Window menu = 0;
    auto Drop = [&] {
        const std::vector<Window> before = Popups();
        source->Offer(list);
        source->Enter(root(), proxy, {"text/uri-list"});
        source->Position(root(), proxy, 400, 300, "XdndActionCopy");
        ASSERT_TRUE(source->Wait("XdndStatus", 5s));
        source->Drop(root(), proxy);
        ASSERT_TRUE(source->Wait("XdndFinished", 5s)) << wm->Log();
        menu = 0;
        ASSERT_TRUE(harness::WaitUntil([&] {
            for (Window w : Popups())
                if (std::find(before.begin(), before.end(), w) == before.end()) menu = w;
            return menu != 0;
        })) << wm->Log();
    };
    auto Shown = [&](Window w) {
        const std::vector<Window> now = Popups();
        return std::find(now.begin(), now.end(), w) != now.end();
    };
    Drop();
    harness::SendKeys(xvfb->display(), {"ctrl+alt+x"});
    EXPECT_TRUE(harness::WaitUntil([&] { return !Shown(menu); })) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*x));
    for (const std::string& n : kFiles) EXPECT_EQ(harness::ReadFile(desktop + "/" + n), "") << n;

    Drop();
    harness::SendKeys(xvfb->display(), {"ctrl+alt+c"});
    for (const std::string& n : kFiles)
        EXPECT_TRUE(harness::WaitUntil(
            [&] { return harness::ReadFile(desktop + "/" + n) == "data of " + n; }, 10s))
            << n << wm->Log();
    EXPECT_TRUE(harness::WaitUntil([&] { return !Shown(menu); })) << wm->Log();
}

TEST_F(XdndTest, MovingAScriptOntoTheDesktopOffersAShortcutWithTheQuotedPath) {
    Start();
    const std::string from = tree->root() + "/bin dir";
    mkdir(from.c_str(), 0700);
    const std::string script = from + "/it's $my \"tool\".sh";
    harness::WriteFile(script, "#!/bin/sh\necho hi\n");
    chmod(script.c_str(), 0700);
    source->Offer(FileUri(script) + "\r\n");
    source->Enter(root(), proxy, {"text/uri-list"});
    source->Position(root(), proxy, 400, 300, "XdndActionMove");
    ASSERT_TRUE(source->Wait("XdndStatus", 5s));
    source->Drop(root(), proxy);
    ASSERT_TRUE(source->Wait("XdndFinished", 5s)) << wm->Log();
    // The menu's second item moves; the question comes first.
    ASSERT_TRUE(harness::WaitIdle(*x));
    harness::Run({"xdotool", "mousemove", "420", "330", "click", "1"}, tree->env(xvfb->display()));
    harness::DialogWindows d = harness::WaitDialog(x->dpy(), "");
    ASSERT_NE(d.body, 0u) << wm->Log();
    harness::SendKeys(xvfb->display(), {"Return"});
    const std::string entry = desktop + "/shortcut1.desktop";
    ASSERT_TRUE(harness::WaitUntil([&] { return !harness::ReadFile(entry).empty(); }, 10s))
        << wm->Log();
    const std::string text = harness::ReadFile(entry);
    EXPECT_NE(text.find("Exec="), std::string::npos) << text;
    // Quoted for Exec ("\$", "\""), then escaped for the file ("\\").
    const std::string quoted = "\"" + tree->root() + R"(/bin dir/it's \\$my \\"tool\\".sh")";
    EXPECT_NE(text.find(quoted), std::string::npos) << quoted << "\n" << text;
    EXPECT_NE(text.find("Icon=system-run"), std::string::npos) << text;
    // The shortcut stands in for the move: the script stays.
    struct stat st;
    EXPECT_EQ(stat(script.c_str(), &st), 0);
}

TEST_F(XdndTest, ADropOnAQuickLaunchButtonGoesToTheQuickLaunchFolder) {
    harness::WriteFile(tree->system() + "/toolbar/xterm.desktop",
                       "[Desktop Entry]\nType=Application\nName=X\nExec=xterm\n");
    Start({"UseTaskbar = true", "TaskbarHeight = 51", "TaskbarButtonHeight = 45",
           "TaskbarPosition = Bottom", "UseStartButton = false", "TaskbarAutoHide = false"});
    std::vector<Window> buttons;
    ASSERT_TRUE(harness::WaitUntil([&] {
        buttons.clear();
        AwareOfSize(root(), 45, &buttons);
        return !buttons.empty();
    })) << wm->Log();
    const Window button = buttons[0];
    int bx = 0, by = 0;
    unsigned bw = 0, bh = 0;
    ASSERT_TRUE(x->RootGeometry(button, &bx, &by, &bw, &bh));
    const std::vector<Window> before = Popups();
    source->Offer(MakeFiles());
    source->Enter(button, button, {"text/uri-list"});
    source->Position(button, button, bx + 20, by + 20, "XdndActionCopy");
    auto status = source->Wait("XdndStatus", 5s);
    ASSERT_TRUE(status) << wm->Log();
    EXPECT_EQ(status->data.l[1], 1);
    source->Drop(button, button);
    auto finished = source->Wait("XdndFinished", 5s);
    ASSERT_TRUE(finished) << wm->Log();
    EXPECT_EQ(static_cast<Window>(finished->data.l[0]), button);
    EXPECT_EQ(finished->data.l[1], 1);
    // The drop-action menu: the new popup; its first item copies.
    Window menu = 0;
    ASSERT_TRUE(harness::WaitUntil([&] {
        for (Window w : Popups())
            if (std::find(before.begin(), before.end(), w) == before.end()) menu = w;
        return menu != 0;
    })) << wm->Log();
    int mx = 0, my = 0;
    unsigned mw = 0, mh = 0;
    ASSERT_TRUE(x->RootGeometry(menu, &mx, &my, &mw, &mh));
    harness::Run(
        {"xdotool", "mousemove", std::to_string(mx + 20), std::to_string(my + 10), "click", "1"},
        tree->env(xvfb->display()));
    const std::string folder = tree->home() + "/.zor/toolbar";
    for (const std::string& n : kFiles)
        EXPECT_TRUE(harness::WaitUntil(
            [&] { return harness::ReadFile(folder + "/" + n) == "data of " + n; }, 10s))
            << n << wm->Log();
    struct stat st;
    EXPECT_EQ(stat((tree->root() + "/from/" + kFiles[0]).c_str(), &st), 0) << "copied, not moved";
}

// Names that would copy the destination's parent, or another file than the
// one named, are refused: nothing is copied, no question is asked, and the
// desktop folder keeps its mode.
TEST_F(XdndTest, ParentsAndEscapedNulsAreRefused) {
    Start();
    ASSERT_EQ(chmod(desktop.c_str(), 0700), 0);
    const std::string from = tree->root() + "/x";
    harness::Run({"mkdir", "-p", from + "/sub"});
    harness::WriteFile(from + "/a", "not this one");
    harness::WriteFile(from + "/secret", "nor this");
    DropAndCopy("file://" + from + "/sub/..\r\nfile://" + from + "/a%00bcd\r\nfile://" + from +
                "/a%zz\r\nfile://" + desktop + "/..\r\n");
    ASSERT_TRUE(wm->WaitForLog("holds the destination")) << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("/a%zz' isn't available!")) << wm->Log();
    EXPECT_NE(wm->Log().find("/a%00bcd' isn't available!"), std::string::npos) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(harness::FindDialog(x->dpy(), "").body, 0u) << wm->Log();
    for (const char* name : {"a", "secret", "sub", "x", "a%00bcd"}) {
        struct stat st;
        EXPECT_NE(lstat((desktop + "/" + name).c_str(), &st), 0) << name;
    }
    struct stat st;
    ASSERT_EQ(stat(desktop.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A folder copied over one of the same name fills it and leaves its mode.
TEST_F(XdndTest, AFolderThatIsThereKeepsItsMode) {
    Start();
    const std::string from = tree->root() + "/from/shared";
    harness::Run({"mkdir", "-p", from, desktop + "/shared"});
    harness::WriteFile(from + "/inside", "inside");
    ASSERT_EQ(chmod(from.c_str(), 0755), 0);
    ASSERT_EQ(chmod((desktop + "/shared").c_str(), 0700), 0);
    // The desktop's reload for the new folder would close the drop menu.
    ASSERT_TRUE(harness::WaitUntil([&] { return IconNamed("shared") != 0; })) << wm->Log();
    DropAndCopy(FileUri(from) + "\r\n");
    ASSERT_NE(harness::WaitDialog(x->dpy(), "").body, 0u) << wm->Log();
    harness::SendKeys(xvfb->display(), {"Return"});
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(desktop + "/shared/inside") == "inside";
    })) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*x));
    struct stat st;
    ASSERT_EQ(stat((desktop + "/shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// The icon of a dropped file comes as soon as its copy ends, where the
// file was dropped.
TEST_F(XdndTest, ADroppedFileGetsItsIconAtTheDropPoint) {
    Start({"DesktopIconSize = 48", "IconVerticalSpacing = 20"}, true);
    const std::string from = tree->root() + "/from";
    mkdir(from.c_str(), 0700);
    harness::WriteFile(from + "/dropped.txt", "dropped");
    DropAndCopy(FileUri(from + "/dropped.txt") + "\r\n", 700, 500);
    ASSERT_TRUE(harness::WaitUntil(
        [&] { return harness::ReadFile(desktop + "/dropped.txt") == "dropped"; }, 10s))
        << wm->Log();
    Window icon = 0;
    ASSERT_TRUE(harness::WaitUntil([&] { return (icon = IconNamed("dropped.txt")) != 0; }, 1s))
        << wm->Log();
    int ix = 0, iy = 0;
    unsigned iw = 0, ih = 0;
    ASSERT_TRUE(x->RootGeometry(icon, &ix, &iy, &iw, &ih));
    // Stored at the drop point less the icon size; shown on the cell there.
    EXPECT_NEAR(ix, 700 - 48, 100);
    EXPECT_NEAR(iy, 500 - 48, 100);
}

// While a drop is being copied dar-od goes on: a new window is framed and
// a request is answered at once. A folder of 200 MB goes first; then a
// named pipe, whose copy lasts until the test closes the pipe.
TEST_F(XdndTest, TheDesktopAnswersWhileADropIsCopied) {
    Start({"DesktopIconSize = 48"}, true);
    const std::string big = tree->root() + "/big";
    mkdir(big.c_str(), 0700);
    for (int i = 0; i < 4; ++i)
        harness::Run({"sh", "-c", "head -c 50000000 /dev/zero > \"$1\"", "sh",
                      big + "/part" + std::to_string(i)});
    const std::string pipe = tree->root() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    DropAndCopy(FileUri(big) + "\r\n" + FileUri(pipe) + "\r\n");
    // The pipe's copy has begun once it has a reader.
    int fd = -1;
    ASSERT_TRUE(harness::WaitUntil(
        [&] { return (fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 20s))
        << wm->Log();
    const harness::Env env = tree->env(xvfb->display());
    pid_t term = harness::Spawn({"xterm", "-T", "during-copy", "-e", "sleep", "30"}, env, "", "");
    const bool framed = harness::WaitUntil(
        [&] {
            return harness::Run({"wmctrl", "-l"}, env, "", 2s).out.find("during-copy") !=
                   std::string::npos;
        },
        20s);
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const harness::RunResult r = harness::Run({"wmctrl", "-m"}, env, "", 2s);
        const auto took = std::chrono::steady_clock::now() - start;
        if (r.code == 0) fastest = std::min(fastest, took);
    }
    ASSERT_EQ(write(fd, "piped", 5), 5);
    close(fd);
    EXPECT_TRUE(framed) << wm->Log();
    EXPECT_LT(fastest, 100ms);
    EXPECT_TRUE(
        harness::WaitUntil([&] { return harness::ReadFile(desktop + "/pipe") == "piped"; }, 20s))
        << wm->Log();
    for (int i = 0; i < 4; ++i) {
        struct stat st;
        EXPECT_EQ(stat((desktop + "/big/part" + std::to_string(i)).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 50000000);
    }
    // The folder's icon, made while the copies ran, is at the drop point.
    Window icon = 0;
    ASSERT_TRUE(harness::WaitUntil([&] { return (icon = IconNamed("big")) != 0; })) << wm->Log();
    int ix = 0, iy = 0;
    unsigned iw = 0, ih = 0;
    ASSERT_TRUE(x->RootGeometry(icon, &ix, &iy, &iw, &ih));
    EXPECT_NEAR(ix, 400 - 48, 100);
    EXPECT_NEAR(iy, 300 - 48, 100);
    kill(term, SIGTERM);
    harness::WaitExit(term, 10s);
}

// An orderly end while a copy runs: dar-od ends at once and cleanly (the
// tear-down checks its exit code and the sanitizers); the copy is left to
// its child.
TEST_F(XdndTest, AnOrderlyEndDoesNotWaitForACopy) {
    Start();
    const std::string pipe = tree->root() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    DropAndCopy(FileUri(pipe) + "\r\n");
    int fd = -1;
    ASSERT_TRUE(harness::WaitUntil(
        [&] { return (fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 20s))
        << wm->Log();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wm->Stop(), 0) << wm->Log();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    expectRunningAtEnd = false;
    close(fd);
}

// Ten thousand names that are not there: one box tells of the first ones
// and counts the rest, and the desktop is usable once it is closed.
TEST_F(XdndTest, ManyMissingNamesShowOneBox) {
    Start();
    std::string list;
    for (int i = 0; i < 10000; ++i)
        list += "file://" + tree->root() + "/gone/n" + std::to_string(i) + "\r\n";
    DropAndCopy(list);
    ASSERT_NE(harness::WaitDialog(x->dpy(), "").body, 0u) << wm->Log();
    EXPECT_NE(wm->Log().find("(+9997)"), std::string::npos) << wm->Log();
    harness::SendKeys(xvfb->display(), {"Escape"});
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::FindDialog(x->dpy(), "").body == 0; }));
    EXPECT_FALSE(
        harness::WaitUntil([&] { return harness::FindDialog(x->dpy(), "").body != 0; }, 1s));
    EXPECT_EQ(harness::Run({"wmctrl", "-m"}, tree->env(xvfb->display()), "", 2s).code, 0);
    EXPECT_EQ(harness::CountInLog(wm->Log(), "Can't drop"), 1u);
}

// Names of a drop that are there already: one question for all of them.
TEST_F(XdndTest, NamesThatAreThereAreAskedForOnce) {
    Start();
    const std::string from = tree->root() + "/from";
    mkdir(from.c_str(), 0700);
    std::string list;
    for (const char* n : {"one", "two", "three"}) {
        harness::WriteFile(from + "/" + n, std::string("new ") + n);
        harness::WriteFile(desktop + "/" + n, std::string("old ") + n);
        list += FileUri(from + "/" + n) + "\r\n";
    }
    // The desktop's reload for the new names would close the drop menu:
    // the drop waits until their icons are there.
    for (const char* n : {"one", "two", "three"})
        ASSERT_TRUE(harness::WaitUntil([&] { return IconNamed(n) != 0; })) << n << wm->Log();
    DropAndCopy(list);
    ASSERT_NE(harness::WaitDialog(x->dpy(), "").body, 0u) << wm->Log();
    harness::SendKeys(xvfb->display(), {"Return"});
    for (const char* n : {"one", "two", "three"})
        EXPECT_TRUE(harness::WaitUntil([&] {
            return harness::ReadFile(desktop + "/" + n) == std::string("new ") + n;
        })) << n
            << wm->Log();
    EXPECT_FALSE(
        harness::WaitUntil([&] { return harness::FindDialog(x->dpy(), "").body != 0; }, 1s));
}

TEST_F(XdndTest, ASourceThatNeverAnswersIsRefusedWithinTheLimit) {
    Start();
    source->Offer(MakeFiles(), false);
    source->Enter(root(), proxy, {"text/uri-list"});
    source->Position(root(), proxy, 400, 300, "XdndActionCopy");
    ASSERT_TRUE(source->Wait("XdndStatus", 5s));
    const auto start = std::chrono::steady_clock::now();
    source->Drop(root(), proxy);
    auto finished = source->Wait("XdndFinished", 5s);
    ASSERT_TRUE(finished) << wm->Log();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(finished->data.l[1], 0);
    EXPECT_EQ(static_cast<Window>(finished->data.l[0]), root());
    EXPECT_EQ(source->requests(), 1);
    // Message 96 tells the user; the dialog goes with Escape.
    harness::DialogWindows d = harness::WaitDialog(x->dpy(), "");
    EXPECT_NE(d.body, 0u) << wm->Log();
    harness::SendKeys(xvfb->display(), {"Escape"});
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::FindDialog(x->dpy(), "").body == 0; }));
    // A drop from a window that is not the drag's source: refused quietly.
    source->Drop(root(), proxy, source->window() + 1);
    EXPECT_FALSE(source->Wait("XdndFinished", 500ms));
}

}  // namespace

namespace {

// A GTK 3 window that offers a file by drag (button 1 on it).
const char* kGtkDragSource = R"(import sys, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, Gdk, GLib
uri = sys.argv[1]
w = Gtk.Window(type=Gtk.WindowType.POPUP)
w.move(100, 100)
w.set_default_size(200, 200)
w.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new('text/uri-list', 0, 0)],
                  Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
w.connect('drag-data-get', lambda wid, ctx, data, info, t: data.set_uris([uri]))
w.connect('drag-end', lambda *a: print('end', flush=True))
w.connect('drag-failed', lambda wid, ctx, res: print('failed %d' % int(res), flush=True) or False)
w.connect('map-event', lambda *a: print('ready', flush=True))
w.show_all()
GLib.timeout_add_seconds(30, Gtk.main_quit)
Gtk.main()
)";

// A real GTK 3 source dropped onto a folder's icon: the drop-action menu,
// and its first item copies the file into that folder. (GTK 3 sends no XDND
// at all where the pointer is over no top-level window, so the bare desktop
// gets nothing from it.)
TEST_F(XdndTest, AGtkDragOntoAFolderIconCopiesIntoIt) {
    const std::string inbox = tree->home() + "/Desktop/Inbox";
    harness::Run({"mkdir", "-p", inbox});
    Start();
    Window icon = 0;
    ASSERT_TRUE(harness::WaitUntil([&] { return (icon = IconNamed("Inbox")) != 0; })) << wm->Log();
    int ix = 0, iy = 0;
    unsigned iw = 0, ih = 0;
    ASSERT_TRUE(x->RootGeometry(icon, &ix, &iy, &iw, &ih));
    const std::string from = tree->root() + "/from";
    mkdir(from.c_str(), 0700);
    const std::string file = from + "/gtk file.txt";
    harness::WriteFile(file, "gtk data");
    const std::string script = tree->root() + "/source.py", out = tree->root() + "/source.out";
    harness::WriteFile(script, kGtkDragSource);
    harness::Env genv = tree->env(xvfb->display());
    genv["NO_AT_BRIDGE"] = "1";
    genv["GDK_BACKEND"] = "x11";
    genv["ASAN_OPTIONS"] = "";
    pid_t gtk = harness::Spawn({"/usr/bin/python3", script, FileUri(file)}, genv, out,
                               tree->root() + "/source.err");
    ASSERT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(out).find("ready") == 0; },
                                   std::chrono::seconds(20)))
        << harness::ReadFile(tree->root() + "/source.err");
    const std::vector<Window> before = Popups();
    auto xdo = [&](const std::vector<std::string>& a) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), a.begin(), a.end());
        harness::Run(argv, tree->env(xvfb->display()));
    };
    const int tx = ix + static_cast<int>(iw) / 2, ty = iy + static_cast<int>(ih) / 2;
    // The drop-action menu: a new popup of menu rows (tooltips are lower).
    Window menu = 0;
    int mx = 0, my = 0;
    unsigned mw = 0, mh = 0;
    auto menuShown = [&] {
        for (Window w : Popups())
            if (std::find(before.begin(), before.end(), w) == before.end() &&
                x->RootGeometry(w, &mx, &my, &mw, &mh) && mh > 30)
                menu = w;
        return menu != 0;
    };
    auto ends = [&] {
        const std::string t = harness::ReadFile(out);
        size_t n = 0;
        for (size_t at = t.find("end\n"); at != std::string::npos; at = t.find("end\n", at + 1))
            ++n;
        return n;
    };
    // A release that GTK sees before our answer to its last position makes
    // it give up (it says "failed"): the drag is made again then.
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
        const size_t ended = ends();
        xdo({"mousemove", "200", "200", "mousedown", "1"});
        for (int i = 1; i <= 8; ++i)
            xdo({"mousemove", std::to_string(200 + (tx - 200) * i / 8),
                 std::to_string(200 + (ty - 200) * i / 8)});
        xdo({"mousemove", std::to_string(tx + 1), std::to_string(ty), "mouseup", "1"});
        ASSERT_TRUE(harness::WaitUntil([&] { return ends() > ended; }))
            << harness::ReadFile(out) << harness::ReadFile(tree->root() + "/source.err");
        harness::WaitUntil(menuShown, std::chrono::seconds(2));
    }
    ASSERT_NE(menu, 0u) << harness::ReadFile(out) << wm->Log();
    xdo({"mousemove", std::to_string(mx + 20), std::to_string(my + 10), "click", "1"});
    EXPECT_TRUE(harness::WaitUntil(
        [&] { return harness::ReadFile(inbox + "/gtk file.txt") == "gtk data"; }, 10s))
        << wm->Log();
    kill(gtk, SIGTERM);
    harness::WaitExit(gtk, std::chrono::seconds(5));
}

}  // namespace
