// Application attributes from the rc files change a window's decorations
// and behaviour when it is managed: a title record beats a class record, the
// "*" record reaches ordinary windows but never transient ones, CLOSE_SOON
// windows are asked to close and not managed, and a record applied again
// keeps what the client's own properties said.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

using harness::WmTest;
using harness::XClient;

namespace {

class AppAttributesTest : public WmTest {
protected:
    // Starts dar-od with these attribute lines as the system's apprc.
    void StartWithAttributes(const std::string& lines) {
        const std::string dir = tree->home() + "/.zor";
        mkdir(dir.c_str(), 0700);
        ASSERT_TRUE(harness::WriteFile(dir + "/apprc", "[ApplicationAttributes]\n" + lines));
        StartWm();
        client = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(client->ok());
        ASSERT_TRUE(harness::WaitForWmCheck(*client)) << wm->Log();
    }
    void TearDown() override {
        client.reset();
        WmTest::TearDown();
    }
    std::vector<long> Extents(Window w) {
        auto e = client->GetCardinals(w, "_NET_FRAME_EXTENTS");
        return e ? *e : std::vector<long>{};
    }
    Window ManagedWindow(const char* title, const char* cls, Window transientFor = 0) {
        Window w = client->CreateWindow(20, 20, 200, 150, title, cls, cls);
        if (transientFor) XSetTransientForHint(client->dpy(), w, transientFor);
        Atom del = client->atom("WM_DELETE_WINDOW");
        XSetWMProtocols(client->dpy(), w, &del, 1);
        client->Map(w);
        EXPECT_TRUE(harness::WaitManaged(*client, w)) << title << "\n" << wm->Log();
        return w;
    }
    std::unique_ptr<XClient> client;
};

// Extents (left, right, top, bottom) of the shipped frame metrics.
const std::vector<long> kFull = {7, 7, 28, 7};
const std::vector<long> kNoTitle = {7, 7, 5, 7};     // the top edge replaces the title
const std::vector<long> kNoBorder = {0, 0, 23, 0};   // title and its gap only
const std::vector<long> kTransient = {5, 5, 26, 5};  // transients lose the inner edge

TEST_F(AppAttributesTest, TitleRecordWinsOverClassRecord) {
    StartWithAttributes("\"Attr Title\" NO_TITLE\n\"AttrClass\" NO_BORDER\n");
    Window byTitle = ManagedWindow("Attr Title", "AttrClass");
    Window byClass = ManagedWindow("other title", "AttrClass");
    Window plain = ManagedWindow("plain", "Plain");
    EXPECT_EQ(Extents(byTitle), kNoTitle) << wm->Log();
    EXPECT_EQ(Extents(byClass), kNoBorder);
    EXPECT_EQ(Extents(plain), kFull);
}

TEST_F(AppAttributesTest, StarRecordReachesOrdinaryWindowsButNeverTransients) {
    StartWithAttributes("\"*\" NO_TITLE, STICKY\n");
    Window owner = ManagedWindow("owner", "Owner");
    Window dialog = ManagedWindow("dialog", "Dialog", owner);
    EXPECT_EQ(Extents(owner), kNoTitle);
    EXPECT_EQ(client->GetCardinals(owner, "_NET_WM_DESKTOP"), std::vector<long>{-1L})
        << "sticky: on every page";
    EXPECT_EQ(Extents(dialog), kTransient);
    // A transient of a sticky owner is sticky through its owner, not the
    // record; its decorations stay.
}

TEST_F(AppAttributesTest, CloseSoonWindowIsAskedToCloseAndNotManaged) {
    StartWithAttributes("\"Closer\" CLOSE_SOON\n");
    Display* d = client->dpy();
    Window w = client->CreateWindow(20, 20, 100, 100, "closer", "closer", "Closer");
    Atom del = client->atom("WM_DELETE_WINDOW");
    XSetWMProtocols(d, w, &del, 1);
    client->Map(w);
    XEvent ev{};
    bool asked = harness::WaitUntil(
        [&] {
            XFlush(d);
            return XCheckTypedWindowEvent(d, w, ClientMessage, &ev) != 0;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(asked) << wm->Log();
    EXPECT_EQ(ev.xclient.message_type, client->atom("WM_PROTOCOLS"));
    EXPECT_EQ(static_cast<Atom>(ev.xclient.data.l[0]), del);
    EXPECT_EQ(client->Parent(w), client->root());
    int x, y;
    unsigned width, height;
    ASSERT_TRUE(harness::LocalGeometry(*client, w, &x, &y, &width, &height));
    EXPECT_EQ(x, 1280);
    EXPECT_EQ(y, 1024);
    EXPECT_FALSE(harness::InClientList(*client, w));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
    EXPECT_NE(a.map_state, IsViewable);
}

TEST_F(AppAttributesTest, RecordAppliedAgainKeepsTheClientsProtocols) {
    StartWithAttributes("\"Keeper\" STICKY\n");
    Display* d = client->dpy();
    Window keeper = client->CreateWindow(20, 20, 200, 150, "keeper", "keeper", "Keeper");
    Atom protocols[2] = {client->atom("WM_TAKE_FOCUS"), client->atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(d, keeper, protocols, 2);
    client->Map(keeper);
    ASSERT_TRUE(harness::WaitManaged(*client, keeper)) << wm->Log();
    Window other = ManagedWindow("other", "Other");
    // A new WM_CLASS applies the record again.
    XClassHint hint{const_cast<char*>("keeper"), const_cast<char*>("Keeper")};
    XSetClassHint(d, keeper, &hint);
    XFlush(d);
    ASSERT_TRUE(harness::WaitIdle(*client));

    auto activate = [&](Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = client->atom("_NET_ACTIVE_WINDOW");
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 2;  // from a pager
        XSendEvent(d, client->root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &ev);
        XFlush(d);
    };
    activate(other);
    ASSERT_TRUE(client->WaitFor([&] {
        auto a = client->GetWindows(client->root(), "_NET_ACTIVE_WINDOW");
        return a && a->size() == 1 && (*a)[0] == other;
    })) << wm->Log();
    // Focused again, the window is still offered WM_TAKE_FOCUS: the record
    // did not take the client's protocols away.
    activate(keeper);
    bool offered = harness::WaitUntil(
        [&] {
            XFlush(d);
            XEvent ev;
            while (XCheckTypedWindowEvent(d, keeper, ClientMessage, &ev))
                if (static_cast<Atom>(ev.xclient.data.l[0]) == protocols[0]) return true;
            return false;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(offered) << wm->Log();
    // The record itself applies: sticky.
    EXPECT_EQ(client->GetCardinals(keeper, "_NET_WM_DESKTOP"), std::vector<long>{-1L});
}

TEST_F(AppAttributesTest, RecordStillWinsWhenTheClientChangesItsMotifHints) {
    StartWithAttributes("\"Motif Title\" NO_TITLE\n");
    Window w = ManagedWindow("Motif Title", "MotifClass");
    Window plain = ManagedWindow("motif plain", "MotifPlain");
    ASSERT_EQ(Extents(w), kNoTitle) << wm->Log();
    Display* d = client->dpy();
    const Atom motif = client->atom("_MOTIF_WM_HINTS");
    auto setMotif = [&](Window win, long flags, long functions, long decorations) {
        long hints[5] = {flags, functions, decorations, 0, 0};
        XChangeProperty(d, win, motif, motif, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(hints), 5);
        XFlush(d);
    };
    // The frame height less the client height: what the frame adds on top
    // and at the bottom.
    auto verticalDecoration = [&](Window win) {
        Window frame = harness::TopLevelOf(*client, win);
        int fx, fy, cx, cy;
        unsigned fw, fh, cw, ch;
        if (!frame || !client->RootGeometry(frame, &fx, &fy, &fw, &fh) ||
            !client->RootGeometry(win, &cx, &cy, &cw, &ch))
            return -1L;
        return static_cast<long>(fh) - static_cast<long>(ch);
    };
    // The window without a record drops its title by its Motif hints
    // (decorations: border and resize handles only), so changed hints are
    // honoured at run time.
    setMotif(plain, 2, 0, 0x6);
    ASSERT_TRUE(client->WaitFor([&] { return Extents(plain) == kNoTitle; }))
        << "extents " << testing::PrintToString(Extents(plain)) << "\n"
        << wm->Log();
    EXPECT_EQ(verticalDecoration(plain), kNoTitle[2] + kNoTitle[3]);
    // The window with the record asks for everything (functions and
    // decorations "all"): the record keeps its title away.
    setMotif(w, 3, 1, 1);
    ASSERT_TRUE(harness::WaitIdle(*client));
    EXPECT_EQ(Extents(w), kNoTitle) << "extents " << testing::PrintToString(Extents(w));
    EXPECT_EQ(verticalDecoration(w), kNoTitle[2] + kNoTitle[3]);
    // Asked for everything again, the window without a record gets its
    // title back.
    setMotif(plain, 3, 1, 1);
    EXPECT_TRUE(client->WaitFor([&] { return Extents(plain) == kFull; }))
        << "extents " << testing::PrintToString(Extents(plain));
}

}  // namespace
