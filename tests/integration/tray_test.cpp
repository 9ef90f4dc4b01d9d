// The tray as its clients and users see it: icons docked through the
// system-tray protocol (our own Xlib client, yad), their frames in the
// tray and their place, balloon messages, the configured indicators, the
// tray's look, and hostile tray clients.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/ewmh_client.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/screen_probe.h"

using harness::WinOpsTest;

namespace {

// Same value as the TaskbarColor setting that Start writes. On the 24-bit screen a pixel reads
// back as 0xRRGGBB, so the two can be compared directly.
constexpr unsigned long kTaskbar = 0x405060;

// Fixture for the tray tests. A test calls Start first, since Frames, Docked, Opcode, Data and
// DockAndWait all work on the tray window that Start looks up. Messages go out over the test's own
// connection and are handled by another process, so results are waited for, not read at once.
class TrayTest : public WinOpsTest {
protected:
    // The size is part of the expected numbers: the tray's right end is checked against 1024 - 2.
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "1024x768x24"}; }
    // rc: sections written before the settings ([Indicators], menus).
    void Start(std::vector<std::string> extra = {}, const std::string& rc = "") {
        // The sections are appended to the system file, so what it already holds stays. This has
        // to happen before StartWithFifo. A failed ASSERT here leaves Start but not the calling
        // test, and tray is then still 0.
        if (!rc.empty()) {
            std::string file = tree->system() + "/en.rar-orud";
            ASSERT_TRUE(harness::WriteFile(file, harness::ReadFile(file) + "\n" + rc + "\n"));
        }
        std::vector<std::string> s = {
            "UseTaskbar = true",       "TaskbarHeight = 51",     "TaskbarButtonHeight = 45",
            "TrayIconSize = 16",       "TaskbarColor = #405060", "UseStartButton = false",
            "TaskbarAutoHide = false", "UseClock = false",       "GradWindowMapSpeed = 0",
            "TooltipDelayTime = 100",
        };
        // The test's own settings come after the common ones.
        s.insert(s.end(), extra.begin(), extra.end());
        StartWithFifo(s);
        // Read once and without waiting, so the selection must have its owner by the time
        // StartWithFifo returns. With no owner this is 0; with another tray running it is that
        // tray's window.
        tray = XGetSelectionOwner(x->dpy(), x->atom("_NET_SYSTEM_TRAY_S0"));
    }
    std::vector<Window> Children(Window w) { return harness::Children(*x, w); }
    // The frames in the tray (the indicators), in stacking order.
    std::vector<Window> Frames() { return Children(tray); }
    // A docked icon sits two levels down: the tray holds a frame, and the frame holds the icon.
    bool Docked(Window icon) { return x->Parent(x->Parent(icon)) == tray; }
    // A tray client's icon window (unmapped, as tray clients make them).
    Window NewIcon(unsigned size = 22) {
        // The 22-pixel size and the border of 2 differ on purpose from the 16 pixels without
        // border that a docked icon must have, so the tests see that docking changed them. The red
        // background differs from the colours the icon drawing test looks for.
        Window w = XCreateSimpleWindow(x->dpy(), x->root(), 0, 0, size, size, 2, 0, 0xff0000);
        XFlush(x->dpy());
        return w;
    }
    void RequestDock(Window icon, Window to) {
        // In the tray protocol the message carries a time, the opcode and its arguments. Opcode 0
        // asks for docking, with the icon's window id as the third value.
        harness::SendClientMessage(*x, to, NoEventMask, to, "_NET_SYSTEM_TRAY_OPCODE",
                                   {CurrentTime, 0, static_cast<long>(icon), 0, 0});
    }
    // Sends any opcode on behalf of an icon: the event goes to the tray, but its window field
    // names the icon. For opcode 1, which begins a balloon message, a, b and c are timeout in
    // milliseconds, length in bytes and message id; for opcode 2, which cancels one, a is the id.
    void Opcode(Window icon, long opcode, long a = 0, long b = 0, long c = 0) {
        harness::SendClientMessage(*x, tray, NoEventMask, icon, "_NET_SYSTEM_TRAY_OPCODE",
                                   {CurrentTime, opcode, a, b, c});
    }
    // Sends one piece of balloon text. The format can be set wrong on purpose to see how the tray
    // takes it.
    void Data(Window icon, const std::string& bytes, int format = 8) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = icon;
        ev.xclient.message_type = x->atom("_NET_SYSTEM_TRAY_MESSAGE_DATA");
        ev.xclient.format = format;
        // A client message holds 20 bytes. Longer text is cut there, so a long balloon needs
        // several calls; shorter text is followed by zeros from the cleared event.
        std::memcpy(ev.xclient.data.b, bytes.data(), bytes.size() < 20 ? bytes.size() : 20);
        XSendEvent(x->dpy(), tray, False, NoEventMask, &ev);
        XFlush(x->dpy());
    }
    // The _XEMBED messages the icon got so far (their data).
    std::vector<std::vector<long>> Xembed(Window icon) {
        // The sync brings in what the server has already sent before the queue is searched.
        // Matching events are taken off the queue and added to the xembed member, so a repeated
        // call still returns the earlier ones. Client messages of other types for this icon are
        // dropped.
        XEvent ev;
        XSync(x->dpy(), False);
        while (XCheckTypedWindowEvent(x->dpy(), icon, ClientMessage, &ev))
            if (ev.xclient.message_type == x->atom("_XEMBED"))
                xembed.push_back(std::vector<long>(ev.xclient.data.l, ev.xclient.data.l + 5));
        return xembed;
    }
    // Docks and waits for the embedded notification.
    ::testing::AssertionResult DockAndWait(Window icon) {
        // The list is shared by all icons, so an earlier icon's notice would end the wait below at
        // once if it were not cleared.
        xembed.clear();
        RequestDock(icon, tray);
        if (!harness::WaitUntil([&] { return !Xembed(icon).empty(); }))
            return ::testing::AssertionFailure() << "no XEMBED notice\n" << wm->Log();
        return ::testing::AssertionSuccess();
    }
    // The tooltip windows shown on the root.
    std::vector<Window> Popups() {
        // A root child counts when it is viewable and the first entry of its window type is the
        // tooltip type. A window that disappears between the listing and the attribute call fails
        // that call and is skipped.
        std::vector<Window> out;
        for (Window w : Children(x->root())) {
            XWindowAttributes a;
            auto type = x->GetAtomNames(w, "_NET_WM_WINDOW_TYPE");
            if (XGetWindowAttributes(x->dpy(), w, &a) && a.map_state == IsViewable && type &&
                !type->empty() && (*type)[0] == "_NET_WM_WINDOW_TYPE_TOOLTIP")
                out.push_back(w);
        }
        return out;
    }
    unsigned long Pixel(Window w, int px, int py) {
        return harness::PixelAt(*x, w, px, py, 0xdeadbeef);
    }
    // Clicks 4 pixels inside the window's top left corner. The position is asked for on each call,
    // so a window that the tray has moved since the last click is still hit.
    void Click(Window w, int button = 1) {
        int rx = 0, ry = 0;
        unsigned ww = 0, hh = 0;
        ASSERT_TRUE(x->RootGeometry(w, &rx, &ry, &ww, &hh));
        harness::Run({"xdotool", "mousemove", std::to_string(rx + 4), std::to_string(ry + 4),
                      "click", std::to_string(button)},
                     {{"DISPLAY", xvfb->display()}});
    }
    // The frame of the indicator whose window is named name, 0 when none.
    Window FrameNamed(const std::string& name) {
        // Looks at the windows inside each frame and compares the window's name first, then the
        // instance name of its class hint, since a program's window may be known by either. Xlib
        // allocates all three strings, so they are freed before the return.
        for (Window f : Frames())
            for (Window c : Children(f)) {
                char* n = nullptr;
                XClassHint hint{nullptr, nullptr};
                bool match = false;
                if (XFetchName(x->dpy(), c, &n) && n) match = name == n;
                if (n) XFree(n);
                if (!match && XGetClassHint(x->dpy(), c, &hint))
                    match = (hint.res_name && name == hint.res_name);
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
                if (match) return f;
            }
        return 0;
    }
    // Mapped root windows of the EWMH type.
    std::vector<Window> Shown(const char* type) {
        std::vector<Window> out;
        for (Window w : Children(x->root())) {
            XWindowAttributes a;
            auto t = x->GetAtomNames(w, "_NET_WM_WINDOW_TYPE");
            if (XGetWindowAttributes(x->dpy(), w, &a) && a.map_state == IsViewable && t &&
                !t->empty() && (*t)[0] == type)
                out.push_back(w);
        }
        return out;
    }
    // Set by Start; 0 before that and when nobody owns the tray selection.
    Window tray = 0;
    // Notices collected by Xembed over all icons; clear it to see just the new ones.
    std::vector<std::vector<long>> xembed;
};

TEST_F(TrayTest, DockRequestEmbedsTheIconOnceAndTheBarLaysItOut) {
    Start();
    ASSERT_NE(tray, 0u) << wm->Log();
    // In the tray protocol 0 means horizontal and 1 vertical.
    EXPECT_EQ(x->GetCardinals(tray, "_NET_SYSTEM_TRAY_ORIENTATION"), std::vector<long>{0});
    int tx, ty;
    unsigned twBefore = 0, th;
    // The width of the empty tray, as the base for the growth checked below.
    ASSERT_TRUE(x->RootGeometry(tray, &tx, &ty, &twBefore, &th));
    Window icon = NewIcon();
    ASSERT_TRUE(DockAndWait(icon));
    // The fields are time, message, detail and two data values. Message 0 is the embedded
    // notification, and its first data value names the embedder: the tray itself, not the frame
    // around the icon.
    EXPECT_EQ(Xembed(icon)[0], (std::vector<long>{0, 0, 0, static_cast<long>(tray), 0}));
    // A second request, to the root this time, is ignored.
    RequestDock(icon, x->root());
    Window icon2 = NewIcon();
    ASSERT_TRUE(DockAndWait(icon2));  // also waits for the first request's handling
    // Two icons, two frames: a third would mean that the repeated request had made one.
    EXPECT_EQ(Frames().size(), 2u);
    // The list now holds the second icon's notice. After clearing it, anything Xembed finds was
    // sent to the first icon a second time.
    xembed.clear();
    EXPECT_EQ(Xembed(icon).size(), 0u);
    // The icon is S x S without border, mapped, at (0, 0) of its frame.
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), icon, &a));
    EXPECT_EQ(a.width, 16);
    EXPECT_EQ(a.height, 16);
    EXPECT_EQ(a.border_width, 0);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.map_state, IsViewable);
    // The tray grew by two cells and stays at the bar's right end.
    unsigned tw = 0;
    ASSERT_TRUE(x->RootGeometry(tray, &tx, &ty, &tw, &th));
    // A cell is 24 pixels wide, 8 more than the 16-pixel icon, so two icons add 48.
    EXPECT_EQ(tw, twBefore + 2 * 24);
    EXPECT_EQ(tx + static_cast<int>(tw), 1024 - 2);
    // Not managed: no frame of its own, not in the client list.
    auto list = x->GetWindows(x->root(), "_NET_CLIENT_LIST");
    // The list may be missing when no window is managed, and then the icon is not in it either.
    if (list) {
        EXPECT_EQ(std::count(list->begin(), list->end(), icon), 0);
    }
}

TEST_F(TrayTest, FiveIconsInOneLineWithTheSunkenFrame) {
    Start();
    std::vector<Window> icons;
    for (int i = 0; i < 5; ++i) {
        icons.push_back(NewIcon());
        ASSERT_TRUE(DockAndWait(icons.back()));
    }
    // The newest is first in the tray.
    std::vector<std::pair<int, int>> places;
    for (Window f : Frames()) {
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(x->dpy(), f, &a));
        places.emplace_back(a.x, a.y);
        EXPECT_EQ(a.width, 16);
    }
    // Frames come in stacking order, which says nothing about the place on the screen. Sorted by x
    // they run from left to right: 3, 27, 51, 75, 99.
    std::sort(places.begin(), places.end());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(places[i], std::make_pair(3 + 24 * i, 14)) << i;
    XWindowAttributes t;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), tray, &t));
    // 5 * 24 + 6 = 126: the cells start at x 3 and end at 123, which leaves 3 pixels on the right
    // as well. In the height, (45 - 16) / 2 rounds down to the y of 14 checked above.
    EXPECT_EQ(t.width, 5 * 24 + 6);
    EXPECT_EQ(t.height, 45);
    // Without a theme: dark grey top and left, white bottom and right.
    const int w = t.width, h = t.height;
    // The frame is drawn some time after the layout, so the first pixel is waited for and the
    // others are read after it.
    ASSERT_TRUE(harness::WaitUntil([&] { return Pixel(tray, 0, 0) == 0x606060; }));
    // The corners tell which line wins: grey stops one pixel short at the top right and at the
    // bottom left, where white takes over.
    EXPECT_EQ(Pixel(tray, w - 2, 0), 0x606060u);
    EXPECT_EQ(Pixel(tray, 0, h - 2), 0x606060u);
    EXPECT_EQ(Pixel(tray, w - 1, 0), 0xffffffu);
    EXPECT_EQ(Pixel(tray, w - 1, h - 1), 0xffffffu);
    EXPECT_EQ(Pixel(tray, 0, h - 1), 0xffffffu);
    // Row 5 lies below the frame line and above the icons, which begin at row 14, so the bar's
    // colour shows.
    EXPECT_EQ(Pixel(tray, w / 2, 5), kTaskbar);
    // A destroyed icon takes its frame along; the others close up.
    XDestroyWindow(x->dpy(), icons[2]);
    XFlush(x->dpy());
    // The frame count and the width are waited for separately, since the tray may shrink after the
    // frame is gone. Four icons give 4 * 24 + 6 = 102.
    EXPECT_TRUE(harness::WaitUntil([&] { return Frames().size() == 4; })) << wm->Log();
    EXPECT_TRUE(harness::WaitUntil([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(x->dpy(), tray, &a) && a.width == 4 * 24 + 6;
    }));
}

TEST_F(TrayTest, VerticalBarsSayOrientationOne) {
    Start({"TaskbarPosition = Left"});
    EXPECT_TRUE(x->WaitFor([&] {
        return x->GetCardinals(tray, "_NET_SYSTEM_TRAY_ORIENTATION") == std::vector<long>{1};
    }));
}

// The older KDE way: no dock request is sent, the property on the window and its mapping are
// enough.
TEST_F(TrayTest, KdeTrayWindowDocksWhenMapped) {
    Start();
    Window icon = NewIcon();
    // Xlib takes format 32 property data as an array of long, whatever the size of a long.
    long owner = static_cast<long>(x->root());
    XChangeProperty(x->dpy(), icon, x->atom("_KDE_NET_WM_SYSTEM_TRAY_WINDOW_FOR"), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&owner), 1);
    XMapWindow(x->dpy(), icon);
    XFlush(x->dpy());
    EXPECT_TRUE(harness::WaitUntil([&] { return Docked(icon); })) << wm->Log();
    // Expected to run out: within 300 ms the icon must not turn up as a managed window.
    EXPECT_FALSE(harness::WaitManaged(*x, icon, std::chrono::milliseconds(300)));
}

TEST_F(TrayTest, BalloonShowsAtTheIconAndGoesOnCancelOrTimeout) {
    Start();
    Window icon = NewIcon();
    ASSERT_TRUE(DockAndWait(icon));
    int ix = 0, iy = 0;
    unsigned iw, ih;
    ASSERT_TRUE(x->RootGeometry(icon, &ix, &iy, &iw, &ih));
    // Shown by opcode 123 once complete; cancelled by the icon.
    Opcode(icon, 1, 0, 80, 7);
    // Four times 20 bytes make up the 80 announced, so the message is complete with the last one.
    for (int i = 0; i < 4; ++i) Data(icon, "abcdefghijklmnopqrst");
    Opcode(icon, 123, 5000);
    ASSERT_TRUE(harness::WaitUntil([&] { return Popups().size() == 1; })) << wm->Log();
    int bx = 0, by = 0;
    unsigned bw, bh;
    ASSERT_TRUE(x->RootGeometry(Popups()[0], &bx, &by, &bw, &bh));
    // At the icon's corner, kept on the screen above the bar.
    EXPECT_LE(std::abs(bx - ix), static_cast<int>(bw) + 20);
    // The two checks bound the balloon's lower edge: at most 20 pixels below the icon's top and
    // less than 80 above it.
    EXPECT_LE(by + static_cast<int>(bh), iy + 20);
    EXPECT_GT(by + static_cast<int>(bh), iy - 80);
    // Cancels by the id 7 that the message was begun with.
    Opcode(icon, 2, 7);
    EXPECT_TRUE(harness::WaitUntil([&] { return Popups().empty(); }));
    // The timeout cancels it by itself.
    Opcode(icon, 1, 300, 10, 8);
    // Announced with 10 bytes but sent with 20, so one piece is more than enough to complete it.
    Data(icon, "twenty bytes of text");
    Opcode(icon, 123, 60000);
    ASSERT_TRUE(harness::WaitUntil([&] { return Popups().size() == 1; })) << wm->Log();
    EXPECT_TRUE(harness::WaitUntil([&] { return Popups().empty(); }));
    // An incomplete message shows nothing; after cancel 123 shows nothing.
    Opcode(icon, 1, 0, 30, 9);
    // Far from the 30 bytes announced, even with the zeros that fill up the event.
    Data(icon, "short");
    Opcode(icon, 2, 9);
    Opcode(icon, 123, 5000);
    Window probe = NewIcon();
    // A marker: messages from one client arrive in order, so once the probe's notice is back the
    // tray has got past the 123 above. Without it the check below could pass too early.
    ASSERT_TRUE(DockAndWait(probe));
    EXPECT_TRUE(Popups().empty());
}

TEST_F(TrayTest, HostileTrayClientsLeaveTheTrayWorking) {
    Start();
    Window icon = NewIcon();
    ASSERT_TRUE(DockAndWait(icon));
    // Answered by the log line about opcode 99 that is waited for further down.
    Opcode(icon, 99);
    Data(icon, "sixteen", 16);
    // Balloons with absurd lengths and timeouts; data from an undocked window.
    Opcode(icon, 1, -5, -1, 1);
    Data(icon, "x");
    Opcode(icon, 1, 0x7fffffff, 0x7fffffff, 2);
    Data(icon, "y");
    Opcode(icon, 123, -3);
    Window stranger = NewIcon();
    Data(stranger, "not docked");
    // A repeatable flood: window, message type and format change with the remainders of i by 2, 3
    // and 5, and the values run from -50 to 149. That range includes the opcodes 1, 2 and 123. For
    // i = 1, the opcode is (7919 + 104729) % 200 - 50 = -2.
    for (int i = 0; i < 10000; ++i) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = i % 2 ? icon : tray;
        ev.xclient.message_type =
            x->atom(i % 3 ? "_NET_SYSTEM_TRAY_OPCODE" : "_NET_SYSTEM_TRAY_MESSAGE_DATA");
        ev.xclient.format = (i % 5 == 0) ? 16 : (i % 3 ? 32 : 8);
        for (int k = 0; k < 5; ++k) ev.xclient.data.l[k] = (i * 7919L + k * 104729L) % 200 - 50;
        // Opcode 0 would be a dock request for a made-up window id, so it is replaced. This
        // happens at i = 359, for example, where the sum 2947650 leaves 50, which gives 0.
        if (ev.xclient.format == 32 && ev.xclient.data.l[1] == 0) ev.xclient.data.l[1] = 5;
        XSendEvent(x->dpy(), tray, False, NoEventMask, &ev);
    }
    XFlush(x->dpy());
    // A window gone before its request is handled.
    Window gone = NewIcon();
    RequestDock(gone, tray);
    XDestroyWindow(x->dpy(), gone);
    XFlush(x->dpy());
    // The log is waited for, since the whole flood may have to be worked through first.
    EXPECT_TRUE(wm->WaitForLog("Unknown client message tray opcode 99")) << wm->Log();
    EXPECT_TRUE(wm->WaitForLog("Unknown client message type"));
    EXPECT_TRUE(wm->WaitForLog("Can't get tray window attrs!"));
    // Icons that go away, unmap, move elsewhere or resize right after docking.
    Window parking = XCreateSimpleWindow(x->dpy(), x->root(), 0, 0, 50, 50, 0, 0, 0);
    std::vector<Window> odd;
    for (int i = 0; i < 4; ++i) odd.push_back(NewIcon());
    for (Window w : odd) RequestDock(w, tray);
    x->Sync();
    // All four must be docked before the changes below, so that each change meets an icon already
    // in the tray.
    ASSERT_TRUE(harness::WaitUntil([&] {
        for (Window w : odd)
            if (!Docked(w)) return false;
        return true;
    })) << wm->Log();
    XDestroyWindow(x->dpy(), odd[0]);
    XUnmapWindow(x->dpy(), odd[1]);
    XReparentWindow(x->dpy(), odd[2], parking, 0, 0);
    XResizeWindow(x->dpy(), odd[3], 300, 300);
    XFlush(x->dpy());
    // Destroying, unmapping and reparenting each cost the icon its frame, resizing does not. What
    // remains is the first icon and odd[3].
    EXPECT_TRUE(harness::WaitUntil([&] { return Frames().size() == 2; })) << wm->Log();
    // The unmapped one is given back; the one another parent took stays there.
    EXPECT_EQ(x->Parent(odd[1]), x->root());
    EXPECT_EQ(x->Parent(odd[2]), parking);
    // A hundred icons still dock, and the tray keeps working.
    std::vector<Window> many;
    // Requested without waiting in between, so the tray gets them as a burst. In one line, 102
    // cells would need 2448 pixels, more than the screen is wide.
    for (int i = 0; i < 100; ++i) {
        many.push_back(NewIcon());
        RequestDock(many.back(), tray);
    }
    XFlush(x->dpy());
    EXPECT_TRUE(harness::WaitUntil([&] { return Frames().size() == 102; })) << wm->Log();
    Window last = NewIcon();
    // One more complete docking shows that requests are still answered after all this.
    EXPECT_TRUE(DockAndWait(last));
    EXPECT_TRUE(wm->Alive());
}

TEST_F(TrayTest, Qt5IconIsDrawnFromItsNetWmIconAndRedrawnOnChange) {
    Start();
    Window icon = NewIcon();
    auto setIcon = [&](unsigned long argb) {
        // The property holds width, height and then one ARGB value per pixel, so 2 + 16 * 16 = 258
        // longs.
        std::vector<long> data = {16, 16};
        data.insert(data.end(), 256, static_cast<long>(argb));
        XChangeProperty(x->dpy(), icon, x->atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
    };
    long one = 1;
    XChangeProperty(x->dpy(), icon, x->atom("_ZOR_QT5_TRAY_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&one), 1);
    // The picture and the marking property are both set before the dock request. The top byte is
    // the alpha, here opaque, and is not part of the pixel read back.
    setIcon(0xff00ff00);
    ASSERT_TRUE(DockAndWait(icon));
    EXPECT_TRUE(harness::WaitUntil([&] { return Pixel(icon, 8, 8) == 0x00ff00; }))
        << std::hex << Pixel(icon, 8, 8) << "\n"
        << wm->Log();
    // No new request follows: the changed property alone must lead to a redraw.
    setIcon(0xff0000ff);
    XFlush(x->dpy());
    EXPECT_TRUE(harness::WaitUntil([&] { return Pixel(icon, 8, 8) == 0x0000ff; }))
        << std::hex << Pixel(icon, 8, 8);
}

TEST_F(TrayTest, YadDocksAndItsEndRemovesTheFrame) {
    Start();
    // HOME points into the test's own tree, and NO_AT_BRIDGE keeps GTK from starting its
    // accessibility bridge.
    harness::Env env = {
        {"DISPLAY", xvfb->display()}, {"NO_AT_BRIDGE", "1"}, {"HOME", tree->home()}};
    pid_t yad = harness::Spawn({"yad", "--notification", "--text=dar-od test"}, env, "", "");
    ASSERT_GT(yad, 0);
    // A longer limit than elsewhere, since a whole program has to start first.
    ASSERT_TRUE(harness::WaitUntil([&] { return Frames().size() == 1; }, std::chrono::seconds(20)))
        << wm->Log();
    std::vector<Window> inside = Children(Frames()[0]);
    ASSERT_EQ(inside.size(), 1u);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), inside[0], &a));
    EXPECT_EQ(a.width, 16);
    EXPECT_EQ(a.height, 16);
    EXPECT_EQ(a.border_width, 0);
    EXPECT_EQ(a.map_state, IsViewable);
    // SIGKILL gives yad no chance to undock. The server destroys its windows when the connection
    // closes, and the tray has to notice that by itself.
    kill(yad, SIGKILL);
    harness::WaitExit(yad, std::chrono::seconds(5));
    EXPECT_TRUE(harness::WaitUntil([&] { return Frames().empty(); })) << wm->Log();
}

TEST_F(TrayTest, ConfiguredIndicatorsRunTheirFunctionOrHoldTheirProgram) {
    const std::string counter = tree->root() + "/clicks";
    const std::string script = tree->root() + "/click.sh";
    // Each run of the script appends one line, so the number of lines is the number of clicks that
    // ran the command.
    ASSERT_TRUE(harness::WriteFile(script, "#!/bin/sh\necho click >> " + counter + "\n"));
    chmod(script.c_str(), 0755);
    // The setting comes before the section that it filters.
    Start({"IndicatorClickTimeout = 2000"},
          "[Variables]\nHideMACLabelIfZero = false\n"
          "[Indicators]\n"
          "\"counter\" \"CLICK_EXEC_PROG  " +
              script +
              "\" \"Count\" \"\" \"\"\n"
              "\"blank\" \"CLICK_EXEC_PROG   \" \"\" \"\" \"\"\n"
              "\"nope\" \"ZORWM_NOPE\" \"\" \"\" \"\"\n"
              "\"xkb\" \"ZORWM_TOGGLE_KB\" \"\" \"\" \"\"\n"
              "\"maclevel\" \"CLICK_EXEC_PROG true\" \"\" \"\" \"\"\n"
              "\"xeyes\" \"xeyes\" \"\" \"\" \"\"\n"
              "[XkbMenu]\n\"Layouts\" \"\" \"\" \"true\"\n"
              "[MACLevelMenu]\n\"Levels\" \"\" \"\" \"true\"\n");
    EXPECT_TRUE(wm->WaitForLog("Invalid function name: 'ZORWM_NOPE'")) << wm->Log();
    // The program needs time to start and map its window, so its frame is waited for; the others
    // are looked up right after it.
    ASSERT_TRUE(harness::WaitUntil([&] { return FrameNamed("xeyes") != 0; })) << wm->Log();
    Window counterFrame = FrameNamed("counter");
    ASSERT_NE(counterFrame, 0u) << wm->Log();
    EXPECT_EQ(FrameNamed("nope"), 0u);
    ASSERT_NE(FrameNamed("blank"), 0u);
    auto clicks = [&] {
        std::string text = harness::ReadFile(counter);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    };
    // A release 2.5 s after the press is no click; a blank command and
    // button 3 on a plain indicator do nothing; a click runs the command.
    int rx = 0, ry = 0;
    unsigned fw, fh;
    ASSERT_TRUE(x->RootGeometry(counterFrame, &rx, &ry, &fw, &fh));
    const harness::Env display = {{"DISPLAY", xvfb->display()}};
    // Resting on an indicator shows its tooltip; leaving hides it.
    harness::Run({"xdotool", "mousemove", std::to_string(rx + 4), std::to_string(ry + 4)}, display);
    // Start sets the tooltip delay to 100 ms, so resting the pointer is enough.
    EXPECT_TRUE(harness::WaitUntil([&] { return Popups().size() == 1; })) << wm->Log();
    harness::Run({"xdotool", "mousemove", "500", "300"}, display);
    EXPECT_TRUE(harness::WaitUntil([&] { return Popups().empty(); }));
    // Held for 2.5 s against the IndicatorClickTimeout of 2000 ms set above.
    harness::Run({"xdotool", "mousemove", std::to_string(rx + 4), std::to_string(ry + 4),
                  "mousedown", "1", "sleep", "2.5", "mouseup", "1"},
                 display);
    Click(FrameNamed("blank"));
    Click(counterFrame, 3);
    // The one real click comes last. If the long press before it had counted as well, the total
    // would be above one.
    Click(counterFrame);
    // Waits for at least one so that a count that is too high fails in the exact check further
    // down instead of running out the time here.
    ASSERT_TRUE(harness::WaitUntil([&] { return clicks() >= 1; })) << wm->Log();
    EXPECT_TRUE(Shown("_NET_WM_WINDOW_TYPE_POPUP_MENU").empty());
    // Button 3 opens the keyboard menu and the security-label menu.
    for (const char* name : {"xkb", "maclevel"}) {
        Click(FrameNamed(name), 3);
        EXPECT_TRUE(harness::WaitUntil([&] {
            return Shown("_NET_WM_WINDOW_TYPE_POPUP_MENU").size() == 1;
        })) << name
            << "\n"
            << wm->Log();
        // Escape and then a click on the empty screen close the menu. It must be gone before the
        // next round, which expects exactly one popup menu.
        harness::Run({"xdotool", "key", "Escape"}, display);
        harness::Run({"xdotool", "mousemove", "500", "300", "click", "1"}, display);
        EXPECT_TRUE(
            harness::WaitUntil([&] { return Shown("_NET_WM_WINDOW_TYPE_POPUP_MENU").empty(); }));
    }
    // Checked late, so that a command started by one of the earlier presses has had time to write
    // its line.
    EXPECT_EQ(clicks(), 1);
    // xeyes is held unframed in the tray until it ends.
    Window eyes = Children(FrameNamed("xeyes"))[0];
    EXPECT_FALSE(harness::InClientList(*x, eyes));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), eyes, &a));
    EXPECT_EQ(a.width, 16);
    // Closes the program's connection from outside. Its frame must go, while the frame of the
    // counter stays.
    XKillClient(x->dpy(), eyes);
    XFlush(x->dpy());
    EXPECT_TRUE(harness::WaitUntil([&] { return FrameNamed("xeyes") == 0; })) << wm->Log();
    EXPECT_NE(FrameNamed("counter"), 0u);
}

TEST_F(TrayTest, AnotherTrayFirstKeepsTheSelection) {
    harness::Env env = {{"DISPLAY", xvfb->display()}, {"HOME", tree->home()}};
    pid_t trayer = harness::Spawn({"trayer", "--edge", "top", "--widthtype", "pixel", "--width",
                                   "200", "--heighttype", "pixel", "--height", "24"},
                                  env, "", "");
    ASSERT_GT(trayer, 0);
    Atom selection = x->atom("_NET_SYSTEM_TRAY_S0");
    // The other tray must own the selection before Start, or the two would race for it.
    ASSERT_TRUE(harness::WaitUntil([&] { return XGetSelectionOwner(x->dpy(), selection) != 0; }));
    Window owner = XGetSelectionOwner(x->dpy(), selection);
    Start();
    EXPECT_TRUE(wm->WaitForLog("Can't locate tray")) << wm->Log();
    // The same window as before Start: the selection was not taken over.
    EXPECT_EQ(XGetSelectionOwner(x->dpy(), selection), owner);
    // The bar still manages windows.
    Window w = MapWindow(100, 100, 200, 100, "plain");
    EXPECT_TRUE(WaitFramed(w));
    kill(trayer, SIGKILL);
    harness::WaitExit(trayer, std::chrono::seconds(5));
}

}  // namespace
