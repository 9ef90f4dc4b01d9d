// A new user's first start with the configuration as shipped: the keys
// that open the start menu and the desktop menu, the clock's menu, the
// keyboard-layout indicator that shows once a second layout is set, and the
// icon menu that reaches every icon function (a copy and a rename through
// it). Screenshots of the first start, the start menu and the clock menu
// are written beside the test's log.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "harness/darod.h"
// clang-format on

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "harness/dialog_probe.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

namespace {

using harness::Env;

class ShippedDesktopTest : public harness::WmTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "1024x768x24"}; }
    std::string Bin() const { return tree->root() + "/bin"; }
    void SetUp() override {
        WmTest::SetUp();
        // The main rc file exactly as shipped (the tree's copy drops the bar,
        // the pager, the theme and the tray indicators).
        ASSERT_TRUE(harness::WriteFile(
            tree->system() + "/en.rar-orud",
            harness::ReadFile(std::string(DAROD_SOURCE_DIR) + "/data/en.rar-orud")));
        harness::Run({"mkdir", "-p", tree->home() + "/Desktop", Bin()});
        ASSERT_TRUE(harness::WriteFile(tree->home() + "/Desktop/note.txt", "note\n"));
        // The rename editor records what it was asked to rename.
        const std::string editor = Bin() + "/ded-evadidav";
        ASSERT_TRUE(harness::WriteFile(
            editor, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + tree->root() + "/renamed'\n"));
        chmod(editor.c_str(), 0755);
        StartWm({}, Env{{"PATH", Bin() + ":" + std::string(getenv("PATH"))}});
        x = std::make_unique<harness::XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
        ASSERT_TRUE(harness::WaitForWmCheck(*x)) << wm->Log();
        WaitKeymapApplied(*x);
    }
    void TearDown() override {
        x.reset();
        WmTest::TearDown();
    }
    harness::RunResult Tool(const std::vector<std::string>& argv) {
        return harness::Run(argv, tree->env(xvfb->display()));
    }
    std::string Shot(const std::string& name) {
        const std::string path = "/tmp/darod-shipped-" + name + ".png";
        Tool({"sh", "-c", "xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > " + path});
        return "screenshot " + path;
    }
    std::vector<Window> Shown(const char* type) { return harness::ShownOfType(*x, type); }
    // A menu is shown and has the keyboard (it opens with an animation).
    bool MenuShown() {
        return x->WaitFor([&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(x->dpy(), &focus, &revert);
            for (Window m : Shown("_NET_WM_WINDOW_TYPE_POPUP_MENU"))
                if (m == focus) return true;
            return false;
        });
    }
    bool MenusClosed() {
        return x->WaitFor([&] { return Shown("_NET_WM_WINDOW_TYPE_POPUP_MENU").empty(); });
    }
    void Keys(const std::vector<std::string>& keys) {
        ASSERT_TRUE(harness::SendKeys(xvfb->display(), keys));
    }
    void Click(int px, int py, int button) {
        Tool({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click",
              std::to_string(button)});
    }
    struct Place {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
    };
    Place Geometry(Window w) {
        Place p;
        x->RootGeometry(w, &p.x, &p.y, &p.width, &p.height);
        return p;
    }
    // The mapped frames inside the tray.
    std::vector<Window> TrayFrames(Window tray) {
        std::vector<Window> out;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), tray, &root, &parent, &kids, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.map_state == IsViewable)
                out.push_back(kids[i]);
        }
        if (kids) XFree(kids);
        return out;
    }
    // The input window of a desktop icon by its title, 0 when none.
    Window Icon(const std::string& title) {
        Window found = 0;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), x->root(), &root, &parent, &kids, &n)) return 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes a;
            char* name = nullptr;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.c_class == InputOnly &&
                a.map_state == IsViewable && XFetchName(x->dpy(), kids[i], &name) && name) {
                if (title == name) found = kids[i];
                XFree(name);
            }
        }
        if (kids) XFree(kids);
        return found;
    }
    int Group() {
        XkbStateRec st;
        if (XkbGetState(x->dpy(), XkbUseCoreKbd, &st) != Success) return -1;
        return st.locked_group;
    }
    std::unique_ptr<harness::XClient> x;
};

TEST_F(ShippedDesktopTest, KeysClockLayoutsAndIconMenuWorkOnTheFirstStart) {
    // The bar and its tray with the clock.
    Window tray = 0;
    ASSERT_TRUE(x->WaitFor([&] {
        tray = XGetSelectionOwner(x->dpy(), x->atom("_NET_SYSTEM_TRAY_S0"));
        return tray != 0 && !Shown("_NET_WM_WINDOW_TYPE_DOCK").empty();
    })) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*x));
    Shot("first-start");

    // Ctrl+Escape and the lone Super key open the start menu, Super+d the
    // desktop menu.
    for (const char* key : {"ctrl+Escape", "Super_L", "super+d"}) {
        SCOPED_TRACE(key);
        Keys({key});
        ASSERT_TRUE(MenuShown()) << wm->Log();
        if (std::string(key) == "ctrl+Escape") Shot("start-menu");
        if (std::string(key) == "super+d") Shot("desktop-menu");
        Keys({"Escape"});
        ASSERT_TRUE(MenusClosed());
    }

    // With one layout the tray shows no layout indicator; the clock's own
    // menu opens on its right button.
    EXPECT_TRUE(TrayFrames(tray).empty());
    const Place t = Geometry(tray);
    Click(t.x + static_cast<int>(t.width) / 2, t.y + static_cast<int>(t.height) / 2, 3);
    ASSERT_TRUE(MenuShown()) << t.x << "," << t.y << " " << t.width << "x" << t.height << " "
                             << Shot("no-clock-menu") << wm->Log();
    Shot("clock-menu");
    Keys({"Escape"});
    ASSERT_TRUE(MenusClosed());

    // A second layout: the indicator shows; a click switches the layout and
    // its right button opens the layouts' menu.
    ASSERT_EQ(Tool({"setxkbmap", "-layout", "us,de"}).code, 0);
    std::vector<Window> frames;
    ASSERT_TRUE(x->WaitFor([&] { return (frames = TrayFrames(tray)).size() == 1; }))
        << Shot("no-layout") << wm->Log();
    const Place f = Geometry(frames[0]);
    Shot("layouts");
    Click(f.x + static_cast<int>(f.width) / 2, f.y + static_cast<int>(f.height) / 2, 1);
    EXPECT_TRUE(harness::WaitUntil([&] { return Group() == 1; })) << wm->Log();
    Click(f.x + static_cast<int>(f.width) / 2, f.y + static_cast<int>(f.height) / 2, 3);
    EXPECT_TRUE(MenuShown()) << wm->Log();
    Keys({"Escape"});
    ASSERT_TRUE(MenusClosed());

    // The icon menu: Copy puts the file on the clipboard, Rename starts the
    // rename editor on it.
    Window icon = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (icon = Icon("note.txt")) != 0; })) << wm->Log();
    const Place i = Geometry(icon);
    const int ix = i.x + static_cast<int>(i.width) / 2, iy = i.y + static_cast<int>(i.height) / 2;
    Click(ix, iy, 1);
    Click(ix, iy, 3);
    ASSERT_TRUE(MenuShown()) << wm->Log();
    Shot("icon-menu");
    Keys({"c"});
    ASSERT_TRUE(MenusClosed());
    const std::string path = tree->home() + "/Desktop/note.txt";
    EXPECT_TRUE(harness::WaitUntil([&] {
        return Tool({"xclip", "-o", "-selection", "clipboard", "-t", "text/uri-list"})
                   .out.find("file://" + path) != std::string::npos;
    })) << wm->Log();
    Click(ix, iy, 3);
    ASSERT_TRUE(MenuShown()) << wm->Log();
    Keys({"m"});
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(tree->root() + "/renamed").find("note.txt") != std::string::npos;
    })) << wm->Log();

    // A window's control menu shows the shipped pictures: the yellow of the
    // kill picture is in it.
    Window w = x->CreateWindow(300, 200, 300, 200, "plain", "plain", "Plain");
    x->Map(w);
    ASSERT_TRUE(harness::WaitManaged(*x, w)) << wm->Log();
    const Place c = Geometry(w);
    Click(c.x + 8, c.y - 10, 1);
    ASSERT_TRUE(MenuShown()) << Shot("no-control-menu") << wm->Log();
    Shot("control-menu");
    const Window menu = Shown("_NET_WM_WINDOW_TYPE_POPUP_MENU").front();
    const Place m = Geometry(menu);
    XImage* im = XGetImage(x->dpy(), x->root(), m.x, m.y, m.width, m.height, AllPlanes, ZPixmap);
    ASSERT_NE(im, nullptr);
    int yellow = 0;
    for (unsigned yy = 0; yy < m.height; ++yy)
        for (unsigned xx = 0; xx < m.width; ++xx)
            yellow +=
                (XGetPixel(im, static_cast<int>(xx), static_cast<int>(yy)) & 0xffffff) == 0xe0b020;
    XDestroyImage(im);
    EXPECT_GT(yellow, 10);
    Keys({"Escape"});
    EXPECT_TRUE(MenusClosed());
    EXPECT_EQ(wm->Problems(), "");
}

// The shipped icon menu names every icon function (the page submenu, put in
// by dar-od, sends to a page).
TEST(ShippedIconMenu, NamesEveryIconFunction) {
    const std::string rc = harness::ReadFile(std::string(DAROD_SOURCE_DIR) + "/data/en.rar-orud");
    const size_t from = rc.find("\n[IconMenu]\n");
    ASSERT_NE(from, std::string::npos);
    const size_t to = rc.find("\n[", from + 1);
    const std::string menu = rc.substr(from, to - from);
    for (const char* f : {"ZORWM_EXEC_ICON",
                          "ZORWM_ICON_OPEN_WITH",
                          "ZORWM_ICON_SEND_TO_EMAIL",
                          "ZORWM_DELETE_ICON",
                          "ZORWM_ICON_PROPERTIES",
                          "ZORWM_ICON_ITEM_CREATE",
                          "ZORWM_ICON_TXT_CREATE",
                          "ZORWM_ICON_SESSION_CREATE",
                          "ZORWM_ICON_FOLDER_CREATE",
                          "ZORWM_ICON_SEND_TO_HOME",
                          "ZORWM_ICON_SEND_TO_MYDOC",
                          "ZORWM_ICON_SEND_TO_TRASH",
                          "ZORWM_ICON_SEND_TO_STARTMENU",
                          "ZORWM_ICON_SEND_TO_AUTOSTART",
                          "ZORWM_ICON_SEND_TO_TOOLBAR",
                          "ZORWM_ICON_SEND_TO_FLOPPY",
                          "ZORWM_ICON_SEND_TO_FOLDER",
                          "ZORWM_ICON_CUT",
                          "ZORWM_ICON_COPY",
                          "ZORWM_ICON_PASTE",
                          "ZORWM_ICON_UP",
                          "ZORWM_ICON_DOWN",
                          "ZORWM_ICON_LEFT",
                          "ZORWM_ICON_RIGHT",
                          "ZORWM_ICON_RENAME"})
        EXPECT_NE(menu.find(std::string(f) + "\n"), std::string::npos) << f;
}

}  // namespace
