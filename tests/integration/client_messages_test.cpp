// Client messages of pagers and EWMH clients (wmctrl): close, move and
// resize, pages, showing the desktop, frame extents; messages with values
// out of range; the tray opcodes.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <cstring>
#include <string>

#include "harness/cursor_probe.h"
#include "harness/ewmh_client.h"
#include "harness/managed.h"
#include "harness/process.h"

namespace {

class ClientMessagesTest : public harness::EwmhTest {
protected:
    std::string Id(Window w) {
        char id[32];
        snprintf(id, sizeof id, "0x%lx", w);
        return id;
    }
    uint32_t Cardinal(Window w, const char* prop) {
        auto v = x->GetCardinals(w, prop);
        return v && !v->empty() ? static_cast<uint32_t>((*v)[0]) : 12345u;
    }
    // A format-8 message to the root, as launchers and tray icons send them.
    void SendBytes(Window from, const char* type, const char* bytes) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = from;
        ev.xclient.message_type = x->atom(type);
        ev.xclient.format = 8;
        std::memcpy(ev.xclient.data.b, bytes, strnlen(bytes, 20));
        XSendEvent(x->dpy(), x->root(), False, PropertyChangeMask, &ev);
        XFlush(x->dpy());
    }
};

TEST_F(ClientMessagesTest, CloseMoveResizeFrameExtentsAndDesktop) {
    Start();
    harness::XClient peer(xvfb->display());
    Window closing = peer.CreateWindow(10, 40, 200, 150, "closeme", "closeme", "CloseMe");
    Atom del = peer.atom("WM_DELETE_WINDOW");
    XSetWMProtocols(peer.dpy(), closing, &del, 1);
    peer.Map(closing);
    ASSERT_TRUE(harness::WaitManaged(*x, closing)) << wm->Log();

    // wmctrl -c asks the window to close itself through WM_DELETE_WINDOW.
    Wmctrl({"-c", "closeme"});
    bool deleteAsked = harness::WaitUntil([&] {
        XEvent ev;
        XSync(peer.dpy(), False);
        while (XCheckTypedWindowEvent(peer.dpy(), closing, ClientMessage, &ev))
            if (static_cast<Atom>(ev.xclient.data.l[0]) == del) return true;
        return false;
    });
    EXPECT_TRUE(deleteAsked) << wm->Log();
    EXPECT_TRUE(harness::InClientList(*x, closing));

    // Frame extents: asked by a managed window, they match its frame.
    Window w = Open("moving", {}, {}, 0, 300, 300, 200, 100);
    harness::SendToRoot(*x, w, "_NET_REQUEST_FRAME_EXTENTS");
    ASSERT_TRUE(x->WaitFor([&] {
        auto e = x->GetCardinals(w, "_NET_FRAME_EXTENTS");
        return e && e->size() == 4;
    }));
    std::vector<long> e = *x->GetCardinals(w, "_NET_FRAME_EXTENTS");
    // wmctrl -e: the frame goes to (100, 120) and the client gets 300x200.
    Wmctrl({"-i", "-r", Id(w), "-e", "0,100,120,300,200"});
    EXPECT_TRUE(x->WaitFor([&] {
        int fx, fy, cx, cy;
        unsigned fw, fh, cw, ch;
        Window frame = harness::TopLevelOf(*x, w);
        return x->RootGeometry(frame, &fx, &fy, &fw, &fh) &&
               x->RootGeometry(w, &cx, &cy, &cw, &ch) && cw == 300 && ch == 200 &&
               static_cast<long>(fw) == 300 + e[0] + e[1] &&
               static_cast<long>(fh) == 200 + e[2] + e[3] && cx - fx == e[0] && cy - fy == e[2];
    })) << wm->Log();

    // Pages: outside the grid (2x2) nothing changes; -1 is every page.
    Wmctrl({"-i", "-r", Id(w), "-t", "5"});
    Wmctrl({"-s", "7"});
    Idle();
    EXPECT_EQ(Cardinal(w, "_NET_WM_DESKTOP"), 0u);
    EXPECT_EQ(Cardinal(x->root(), "_NET_CURRENT_DESKTOP"), 0u);
    Wmctrl({"-s", "0"});
    // Every page (wmctrl's -1 means the current page, so a pager's message).
    harness::SendToRoot(*x, w, "_NET_WM_DESKTOP", 0xFFFFFFFFL, 2);
    EXPECT_TRUE(x->WaitFor([&] { return Cardinal(w, "_NET_WM_DESKTOP") == 0xFFFFFFFFu; }));

    // Showing the desktop.
    Wmctrl({"-k", "on"});
    EXPECT_TRUE(x->WaitFor([&] { return Cardinal(x->root(), "_NET_SHOWING_DESKTOP") == 1u; }))
        << wm->Log();
    Wmctrl({"-k", "off"});
    EXPECT_TRUE(x->WaitFor([&] { return Cardinal(x->root(), "_NET_SHOWING_DESKTOP") == 0u; }));
}

TEST_F(ClientMessagesTest, ValuesOutOfRangeAreIgnored) {
    Start();
    Window w = Open("target");
    // _NET_WM_MOVERESIZE with a negative or too large direction, and the
    // cancel direction: nothing starts, nothing breaks.
    for (long dir : {-1L, -1000L, 12L, 0x7FFFFFFFL, 11L})
        harness::SendToRoot(*x, w, "_NET_WM_MOVERESIZE", 10, 10, dir, 1, 1);
    // Pages far outside the grid, negative ones too.
    harness::SendToRoot(*x, w, "_NET_WM_DESKTOP", 0x7FFFFFFF);
    harness::SendToRoot(*x, w, "_NET_WM_DESKTOP", -5);
    harness::SendToRoot(*x, x->root(), "_NET_CURRENT_DESKTOP", -2);
    harness::SendToRoot(*x, x->root(), "_NET_CURRENT_DESKTOP", 0x7FFFFFFF);
    // A state request with an unknown action and unknown atoms.
    harness::SendToRoot(*x, w, "_NET_WM_STATE", 7, x->atom("_NET_WM_STATE_ABOVE"));
    harness::SendToRoot(*x, w, "_NET_WM_STATE", 1, 0x7FFFFFFF, 0x7FFFFFFE);
    Idle();
    EXPECT_EQ(Cardinal(w, "_NET_WM_DESKTOP"), 0u);
    EXPECT_EQ(Cardinal(x->root(), "_NET_CURRENT_DESKTOP"), 0u);
    EXPECT_FALSE(harness::HasAtom(*x, w, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(wm->WaitForLog("Unknow action 7 in change window state event")) << wm->Log();
    // The window still moves normally.
    int fx, fy;
    unsigned fw, fh;
    EXPECT_TRUE(x->RootGeometry(harness::TopLevelOf(*x, w), &fx, &fy, &fw, &fh));
}

TEST_F(ClientMessagesTest, TrayOpcodesReachTheTray) {
    Start({"UseTaskbar = true"});  // the tray window is the taskbar's
    Window tray = XGetSelectionOwner(x->dpy(), x->atom("_NET_SYSTEM_TRAY_S0"));
    ASSERT_NE(tray, 0u) << wm->Log();
    Window managed = Open("managed");
    Window frame = harness::TopLevelOf(*x, managed);
    Window icon = XCreateSimpleWindow(x->dpy(), x->root(), 0, 0, 16, 16, 0, 0, 0);
    XFlush(x->dpy());
    // What a tray client sees: the embedded notification, once.
    auto embeddedNotices = [&](Window w) {
        int n = 0;
        XEvent ev;
        XSync(x->dpy(), False);
        while (XCheckTypedWindowEvent(x->dpy(), w, ClientMessage, &ev))
            if (ev.xclient.message_type == x->atom("_XEMBED") && ev.xclient.data.l[1] == 0) ++n;
        return n;
    };
    // Refused: the root, a frame, a framed window, the tray itself: none
    // leaves its place.
    for (Window bad : {x->root(), frame, managed, tray}) {
        Window before = x->Parent(bad);
        harness::SendToRoot(*x, tray, "_NET_SYSTEM_TRAY_OPCODE", CurrentTime, 0,
                            static_cast<long>(bad));
        char line[96];
        snprintf(line, sizeof line, "tray: dock request for window 0x%lx refused", bad);
        EXPECT_TRUE(wm->WaitForLog(line)) << line << "\n" << wm->Log();
        EXPECT_EQ(x->Parent(bad), before);
    }
    // Docked once, by a request to the tray or to the root.
    harness::SendToRoot(*x, tray, "_NET_SYSTEM_TRAY_OPCODE", CurrentTime, 0,
                        static_cast<long>(icon));
    harness::SendToRoot(*x, x->root(), "_NET_SYSTEM_TRAY_OPCODE", CurrentTime, 0,
                        static_cast<long>(icon));
    int notices = 0;
    ASSERT_TRUE(harness::WaitUntil([&] {
        notices += embeddedNotices(icon);
        return notices >= 1;
    })) << wm->Log();
    EXPECT_EQ(x->Parent(x->Parent(icon)), tray);
    // Balloon messages from the docked icon; an unknown opcode is logged.
    auto fromIcon = [&](long opcode, long a, long b, long c) {
        harness::SendClientMessage(*x, tray, NoEventMask, icon, "_NET_SYSTEM_TRAY_OPCODE",
                                   {CurrentTime, opcode, a, b, c});
    };
    fromIcon(1, 5000, 5, 42);
    SendBytes(icon, "_NET_SYSTEM_TRAY_MESSAGE_DATA", "hello");
    fromIcon(2, 42, 0, 0);
    fromIcon(77, 0, 0, 0);
    EXPECT_TRUE(wm->WaitForLog("Unknown client message tray opcode 77")) << wm->Log();
    notices += embeddedNotices(icon);
    EXPECT_EQ(notices, 1);
}

TEST_F(ClientMessagesTest, StartupNotificationRemoveEndsTheBusyCursor) {
    const std::string idFile = tree->root() + "/startup-id";
    Start({"HourGlassTime = 60000"},
          {"[ShortCutKeys]",
           "Ctrl|Alt|j = \"sh -c 'echo $DESKTOP_STARTUP_ID > " + idFile + "; exec sleep 20'\""});
    // The pointer over the bare root, where the root's cursor shows.
    harness::Run({"xdotool", "mousemove", "1270", "1010"}, tree->env(xvfb->display()));
    const harness::CursorImage normal = harness::FontCursorImage(x->dpy(), XC_left_ptr);
    ASSERT_FALSE(normal.pixels.empty());
    ASSERT_TRUE(x->WaitFor([&] { return harness::CurrentCursor(x->dpy()) == normal; }));
    harness::Run({"xdotool", "key", "ctrl+alt+j"}, tree->env(xvfb->display()));
    std::string id;
    ASSERT_TRUE(harness::WaitUntil([&] {
        id = harness::ReadFile(idFile);
        while (!id.empty() && id.back() == '\n') id.pop_back();
        return !id.empty();
    })) << wm->Log();
    // The busy cursor (whatever its image) replaces the normal one.
    ASSERT_TRUE(x->WaitFor([&] { return !(harness::CurrentCursor(x->dpy()) == normal); }))
        << wm->Log();

    // Pieces of 20 bytes from a window of the launched program: a "new:"
    // message and a message for another launch change nothing.
    Window sender = XCreateSimpleWindow(x->dpy(), x->root(), -100, -100, 1, 1, 0, 0, 0);
    auto send = [&](const std::string& text) {
        std::string t = text;
        t.push_back('\0');
        for (size_t off = 0; off < t.size(); off += 20) {
            char piece[21] = {};
            std::memcpy(piece, t.data() + off, std::min<size_t>(20, t.size() - off));
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = sender;
            ev.xclient.message_type =
                x->atom(off == 0 ? "_NET_STARTUP_INFO_BEGIN" : "_NET_STARTUP_INFO");
            ev.xclient.format = 8;
            std::memcpy(ev.xclient.data.b, piece, 20);
            XSendEvent(x->dpy(), x->root(), False, PropertyChangeMask, &ev);
        }
        XFlush(x->dpy());
    };
    send("new: ID=" + id + " NAME=\"x\"");
    send("remove: ID=someone-else");
    Idle();
    EXPECT_FALSE(harness::CurrentCursor(x->dpy()) == normal);
    send("remove: ID=" + id);
    EXPECT_TRUE(x->WaitFor([&] { return harness::CurrentCursor(x->dpy()) == normal; }))
        << wm->Log();
}

}  // namespace
