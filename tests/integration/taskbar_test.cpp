// The taskbar on the screen: the bar on its edge with its strut and the
// work area it leaves, the task buttons in client-list order, what a click
// on a button does, and the bar's and the buttons' look without a theme.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
#include "harness/ewmh_client.h"
// clang-format on

#include <string>
#include <vector>

namespace {

struct EdgeCase {
    int position;
    Box frame;
    Box workArea;
    std::vector<long> strut;  // _NET_WM_STRUT_PARTIAL
};

std::string EdgeName(const ::testing::TestParamInfo<EdgeCase>& i) {
    return kEdgeNames[i.param.position];
}

class TaskbarEdgeTest : public TaskbarTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TaskbarEdgeTest, TheBarReservesItsEdgeAndWindowsStopAtIt) {
    const EdgeCase& c = GetParam();
    Start(c.position);
    Window bar = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (bar = Bar()) != 0; })) << wm->Log();
    std::string last;
    EXPECT_TRUE(x->WaitFor([&] {
        Box b = Geometry(bar);
        last = harness::ToString(b);
        return b == c.frame;
    })) << last;
    EXPECT_TRUE(x->WaitFor([&] { return WorkArea() == c.workArea; }))
        << harness::ToString(WorkArea());
    auto strut = x->GetCardinals(bar, "_NET_WM_STRUT_PARTIAL");
    ASSERT_TRUE(strut.has_value());
    EXPECT_EQ(*strut, c.strut);

    // A maximised window fills the work area, a new one is placed inside it.
    Window w = MapWindow(0, 0, 300, 200, "big");
    harness::Run(
        {"wmctrl", "-i", "-r", std::to_string(w), "-b", "add,maximized_vert,maximized_horz"},
        tree->env(xvfb->display()));
    EXPECT_TRUE(x->WaitFor([&] {
        Box f = FrameBox(w);
        last = harness::ToString(f);
        return f.x == c.workArea.x && f.y == c.workArea.y && f.width == c.workArea.width &&
               f.height == c.workArea.height;
    })) << last;
    Window n = MapWindow(0, 0, 300, 700, "tall");
    Box f = FrameBox(n);
    EXPECT_GE(f.x, c.workArea.x) << harness::ToString(f);
    EXPECT_GE(f.y, c.workArea.y) << harness::ToString(f);
    EXPECT_LE(f.x + f.width, c.workArea.x + c.workArea.width) << harness::ToString(f);
    EXPECT_LE(f.y + f.height, c.workArea.y + c.workArea.height) << harness::ToString(f);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TaskbarEdgeTest,
    ::testing::Values(
        EdgeCase{
            0, {0, 717, 1024, 51}, {0, 0, 1024, 717}, {0, 0, 0, 51, 0, 0, 0, 0, 0, 0, 0, 1024}},
        EdgeCase{1, {0, 0, 1024, 51}, {0, 51, 1024, 717}, {0, 0, 51, 0, 0, 0, 0, 0, 0, 1024, 0, 0}},
        EdgeCase{2, {0, 0, 55, 768}, {55, 0, 969, 768}, {55, 0, 0, 0, 0, 768, 0, 0, 0, 0, 0, 0}},
        EdgeCase{3, {969, 0, 55, 768}, {0, 0, 969, 768}, {0, 55, 0, 0, 0, 0, 0, 768, 0, 0, 0, 0}}),
    EdgeName);

TEST_F(TaskbarTest, ButtonsFollowTheClientListAndCloseTheirGaps) {
    Start(0);
    Window a = MapWindow(100, 100, 200, 100, "one");
    Window b = MapWindow(150, 150, 200, 100, "two");
    // A window that asks to be left off the taskbar takes no place.
    Window skip = x->CreateWindow(200, 200, 200, 100, "skip", "skip", "skip");
    Atom state = x->atom("_NET_WM_STATE_SKIP_TASKBAR");
    XChangeProperty(x->dpy(), skip, x->atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&state), 1);
    x->Map(skip);
    ASSERT_TRUE(WaitFramed(skip));
    Window c = MapWindow(200, 200, 200, 100, "three");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(3, &buttons)) << buttons.size() << "\n" << Shot("order");
    // Task area 1024 - (3 + 6 + 21) = 994: three buttons of the widest
    // 160 pixels, 3 apart, from x 16; 2 below the inner window's top.
    const std::vector<Box> want = {{16, 723, 160, 45}, {179, 723, 160, 45}, {342, 723, 160, 45}};
    EXPECT_EQ(buttons, want) << Shot("order");

    // A minimised window keeps its button; a window that goes leaves no gap.
    harness::Run({"xdotool", "windowminimize", std::to_string(b)}, tree->env(xvfb->display()));
    ASSERT_TRUE(x->WaitFor([&] { return WmState(b) == IconicState; }));
    EXPECT_TRUE(WaitButtons(3, &buttons));
    XDestroyWindow(x->dpy(), a);
    x->Sync();
    const std::vector<Box> two = {{16, 723, 160, 45}, {179, 723, 160, 45}};
    EXPECT_TRUE(x->WaitFor([&] { return Buttons() == two; })) << Shot("gap");
    (void)c;
}

// Switching pages shows the buttons of the current page's windows only,
// in their places, however often a page is left and shown again.
TEST_F(TaskbarTest, ButtonsShowOnlyTheCurrentPagesWindows) {
    // The pager in the bar (the buttons stand after it).
    Start(0, {"UsePager = true", "EmbeddedPager = true"});
    MapWindow(100, 100, 200, 100, "one");
    // The second window asks for page 1 before it maps.
    Window b = x->CreateWindow(150, 150, 200, 100, "two", "two", "two");
    long page1 = 1;
    XChangeProperty(x->dpy(), b, x->atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&page1), 1);
    x->Map(b);
    ASSERT_TRUE(WaitFramed(b));
    MapWindow(200, 200, 200, 100, "three");
    std::vector<Box> two;
    ASSERT_TRUE(WaitButtons(2, &two)) << Shot("pages-start");
    const std::vector<Box> one = {two[0]};
    struct Step {
        long page;
        std::vector<Box> want;
    };
    for (const Step& s : {Step{1, one}, Step{0, two}, Step{1, one}, Step{2, {}}, Step{3, {}},
                          Step{0, two}, Step{1, one}}) {
        harness::SendToRoot(*x, x->root(), "_NET_CURRENT_DESKTOP", s.page);
        EXPECT_TRUE(x->WaitFor([&] {
            return x->GetCardinals(x->root(), "_NET_CURRENT_DESKTOP") ==
                       std::vector<long>{s.page} &&
                   Buttons() == s.want;
        })) << "page "
            << s.page << ": " << Buttons().size() << " buttons\n"
            << Shot("pages-" + std::to_string(s.page));
    }
}

// A burst of page moves leaves the bar with the buttons of the windows that
// stayed, and the page they went to shows theirs.
TEST_F(TaskbarTest, ABurstOfPageMovesLeavesTheButtonsOfThePage) {
    Start(0, {"UsePager = true", "EmbeddedPager = true", "ArrangeWindowSpeed = 10"});
    std::vector<Window> windows;
    for (int i = 0; i < 10; ++i)
        windows.push_back(MapWindow(40 + 30 * i, 100 + 10 * i, 200, 100, "w"));
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(10, &buttons)) << Shot("burst-start");
    for (size_t i = 3; i < windows.size(); ++i)
        harness::SendToRoot(*x, windows[i], "_NET_WM_DESKTOP", 1, 2);
    EXPECT_TRUE(WaitButtons(3, &buttons)) << buttons.size() << Shot("burst-stayed");
    for (size_t i = 3; i < windows.size(); ++i)
        EXPECT_EQ(x->GetCardinals(windows[i], "_NET_WM_DESKTOP"), std::vector<long>{1});
    harness::SendToRoot(*x, x->root(), "_NET_CURRENT_DESKTOP", 1);
    EXPECT_TRUE(WaitButtons(7, &buttons)) << buttons.size() << Shot("burst-went");
}

TEST_F(TaskbarTest, AClickActivatesTheSecondMinimisesTheThirdRestores) {
    Start(0);
    Window a = MapWindow(100, 100, 200, 100, "one");
    Window b = MapWindow(400, 100, 200, 100, "two");
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == b; }));
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(2, &buttons));
    const Box first = buttons[0];
    // The focused window's button is pressed: the active colour with a
    // white line 2 below its top; the other one in the button colour.
    EXPECT_TRUE(x->WaitFor([&] {
        return Pixel(buttons[1].x + 150, buttons[1].y + 30) == kButtonActive;
    })) << Shot("focused");
    EXPECT_EQ(Pixel(buttons[1].x + 100, buttons[1].y + 2), kWhite) << Shot("focused");
    EXPECT_EQ(Pixel(first.x + 150, first.y + 30), kButton) << Shot("focused");
    // The bar's top: a grey and a white line, then the bar's colour.
    EXPECT_EQ(Pixel(600, 717), kGray);
    EXPECT_EQ(Pixel(600, 718), kWhite);
    EXPECT_EQ(Pixel(800, 740), kTaskbar) << Shot("bar");  // left of the tray and its clock

    Click(first.x + 80, first.y + 20);
    EXPECT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; })) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return Pixel(first.x + 150, first.y + 30) == kButtonActive; }))
        << Shot("clicked");
    harness::Run({"sleep", "0.5"});  // the next press is no double click
    Click(first.x + 80, first.y + 20);
    EXPECT_TRUE(x->WaitFor([&] { return WmState(a) == IconicState; })) << wm->Log();
    harness::Run({"sleep", "0.5"});  // again past the double-click time
    Click(first.x + 80, first.y + 20);
    EXPECT_TRUE(x->WaitFor([&] { return WmState(a) == NormalState; })) << wm->Log();
}

TEST_F(TaskbarTest, APressHeldPastTheClickTimeDoesNothing) {
    Start(0);
    Window a = MapWindow(100, 100, 200, 100, "one");
    Window b = MapWindow(400, 100, 200, 100, "two");
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == b; }));
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(2, &buttons));
    const auto env = tree->env(xvfb->display());
    harness::Run(
        {"xdotool", "mousemove", std::to_string(buttons[0].x + 80),
         std::to_string(buttons[0].y + 20), "mousedown", "1", "sleep", "0.7", "mouseup", "1"},
        env);
    // The in-order marker: a window mapped after the release is framed.
    MapWindow(600, 300, 50, 50, "marker");
    EXPECT_NE(ActiveWindow(), a);
    EXPECT_EQ(WmState(a), NormalState);
}

TEST_F(TaskbarTest, AutoHideLeavesAStripAndThePointerBringsTheBarBack) {
    Start(0, {"TaskbarAutoHide = true", "TaskbarHideDelay = 300", "GradTaskbarMotionSpeed = 0"});
    Window bar = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (bar = Bar()) != 0; })) << wm->Log();
    const auto env = tree->env(xvfb->display());
    harness::Run({"xdotool", "mousemove", "500", "300"}, env);
    // Hidden after the delay: two rows stay on the screen.
    std::string last;
    EXPECT_TRUE(x->WaitFor([&] {
        Box b = Geometry(bar);
        last = harness::ToString(b);
        return b == Box{0, 766, 1024, 51};
    })) << last
        << "\n"
        << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] {
        return WorkArea() == Box{0, 0, 1024, 766};
    })) << harness::ToString(WorkArea());
    auto strut = x->GetCardinals(bar, "_NET_WM_STRUT_PARTIAL");
    ASSERT_TRUE(strut.has_value());
    EXPECT_EQ((*strut)[3], 2);
    // The pointer on the last row shows it.
    harness::Run({"xdotool", "mousemove", "500", "767"}, env);
    EXPECT_TRUE(x->WaitFor([&] {
        return Geometry(bar) == Box{0, 717, 1024, 51};
    })) << harness::ToString(Geometry(bar));
    EXPECT_TRUE(x->WaitFor([&] { return WorkArea() == Box{0, 0, 1024, 717}; }));
    // Moving within the bar keeps it; leaving it into the screen hides it.
    harness::Run({"xdotool", "mousemove", "500", "740"}, env);
    // Nothing may happen for longer than the hide delay.
    harness::Run({"sleep", "0.6"});
    EXPECT_EQ(Geometry(bar), (Box{0, 717, 1024, 51}));
    harness::Run({"xdotool", "mousemove", "500", "300"}, env);
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(bar) == Box{0, 766, 1024, 51}; }));
    // A click in a window hides a shown bar at once.
    Window w = MapWindow(100, 100, 200, 100, "one");
    harness::Run({"xdotool", "mousemove", "500", "767"}, env);
    ASSERT_TRUE(x->WaitFor([&] { return Geometry(bar) == Box{0, 717, 1024, 51}; }));
    Box f = FrameBox(w);
    harness::Run(
        {"xdotool", "mousemove", std::to_string(f.x + 50), std::to_string(f.y + 50), "click", "1"},
        env);
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(bar) == Box{0, 766, 1024, 51}; }));
}

// Client input on the buttons: titles and icons no client should send.
TEST_F(TaskbarTest, BadTitlesAndIconsLeaveTheBarLaidOut) {
    Start(0);
    auto set = [&](Window w, const char* prop, Atom type, int format, const void* data, int n) {
        XChangeProperty(x->dpy(), w, x->atom(prop), type, format, PropModeReplace,
                        static_cast<const unsigned char*>(data), n);
    };
    const Atom utf8 = x->atom("UTF8_STRING");
    std::vector<Window> windows;
    auto add = [&](const char* name) {
        Window w = x->CreateWindow(50 + 10 * static_cast<int>(windows.size()), 50, 120, 80, name,
                                   name, name);
        windows.push_back(w);
        return w;
    };
    // A 64 KB title, invalid UTF-8, a Latin-1 WM_NAME.
    std::string huge(65536, 'x');
    set(add("huge"), "_NET_WM_NAME", utf8, 8, huge.data(), static_cast<int>(huge.size()));
    const char bad[] = "ab\xff\xfe\xc3(cd\xe2\x82";
    set(add("badutf"), "_NET_WM_NAME", utf8, 8, bad, static_cast<int>(sizeof bad - 1));
    const char latin[] = "caf\xe9 cr\xe8me";
    set(add("latin"), "WM_NAME", XA_STRING, 8, latin, static_cast<int>(sizeof latin - 1));
    // Icons: zero, negative and huge sizes, too few pixels, format 8.
    const std::vector<std::vector<long>> icons = {
        {0, 0},
        {static_cast<long>(0x80000000u), 16, 1, 2, 3},
        {65536, 65536, 1, 2, 3},
        {16, 16, 1, 2, 3},
    };
    for (const auto& icon : icons)
        set(add("icon"), "_NET_WM_ICON", XA_CARDINAL, 32, icon.data(),
            static_cast<int>(icon.size()));
    const char eight[] = "\x10\x00\x00\x00\x10\x00\x00\x00";
    set(add("format8"), "_NET_WM_ICON", XA_CARDINAL, 8, eight, 8);
    // A WM_HINTS icon pixmap that does not exist.
    Window hinted = add("pixmap");
    XWMHints hints{};
    hints.flags = IconPixmapHint;
    hints.icon_pixmap = 0x3fffff0;
    XSetWMHints(x->dpy(), hinted, &hints);
    for (Window w : windows) x->Map(w);
    for (Window w : windows) ASSERT_TRUE(WaitFramed(w)) << wm->Log();
    std::vector<Box> buttons;
    EXPECT_TRUE(WaitButtons(windows.size(), &buttons)) << buttons.size() << "\n" << Shot("bad");
    // A rename of the huge one to invalid text, then a client that dies
    // right after its map.
    set(windows[0], "_NET_WM_NAME", utf8, 8, bad, static_cast<int>(sizeof bad - 1));
    {
        harness::XClient other(xvfb->display());
        Window gone = other.CreateWindow(10, 10, 50, 50, "gone", "gone", "gone");
        other.Map(gone);
        XFlush(other.dpy());
    }
    Window marker = MapWindow(600, 300, 50, 50, "marker");
    EXPECT_TRUE(WaitFramed(marker));
    EXPECT_TRUE(WaitButtons(windows.size() + 1, &buttons)) << buttons.size() << "\n"
                                                           << Shot("bad2");
}

// The button window of a client: the icon window field of its WM_STATE.
TEST_F(TaskbarTest, AButtonDraggedPastTheLastMovesLastAndEscapeCancels) {
    Start(0);
    std::vector<Window> w = {MapWindow(100, 100, 200, 100, "one"),
                             MapWindow(150, 150, 200, 100, "two"),
                             MapWindow(200, 200, 200, 100, "three")};
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(3, &buttons));
    auto buttonX = [&](Window c) {
        auto st = x->GetCardinals(c, "WM_STATE");
        if (!st || st->size() < 2) return -1;
        return Geometry(static_cast<Window>((*st)[1])).x;
    };
    ASSERT_EQ(buttonX(w[0]), 16);
    const auto env = tree->env(xvfb->display());
    harness::Run({"xdotool", "mousemove", "60", "745", "mousedown", "1", "mousemove", "200", "745",
                  "mousemove", "700", "745", "mouseup", "1"},
                 env);
    EXPECT_TRUE(x->WaitFor([&] { return buttonX(w[0]) == 342; })) << buttonX(w[0]) << Shot("drag");
    EXPECT_EQ(buttonX(w[1]), 16);
    EXPECT_EQ(buttonX(w[2]), 179);
    // The dragged window is activated as by a click.
    EXPECT_TRUE(x->WaitFor([&] { return ActiveWindow() == w[0]; }));
    // Escape ends a drag without a change.
    harness::Run({"xdotool", "mousemove", "60", "745", "mousedown", "1", "mousemove", "200", "745",
                  "mousemove", "700", "745"},
                 env);
    // The drag loop holds the keyboard before Escape is pressed (a grab
    // with an old time stamp only fails while another client holds one).
    EXPECT_TRUE(x->WaitFor([&] {
        const int r = XGrabKeyboard(x->dpy(), x->root(), False, GrabModeAsync, GrabModeAsync, 1);
        if (r == GrabSuccess) XUngrabKeyboard(x->dpy(), CurrentTime);
        return r == AlreadyGrabbed;
    }));
    harness::Run({"xdotool", "key", "Escape", "mouseup", "1"}, env);
    MapWindow(600, 300, 50, 50, "marker");
    EXPECT_EQ(buttonX(w[1]), 16);
    EXPECT_EQ(buttonX(w[0]), 342);
}

}  // namespace

namespace {

// The mapped override-redirect root children that sit just above the bar:
// a task button's preview.
std::vector<Box> PreviewsAbove(Display* dpy, Window root, int barY) {
    std::vector<Box> out;
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, root, &r, &p, &kids, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, kids[i], &a) && a.override_redirect &&
            a.map_state == IsViewable && a.y + a.height == barY - 15)
            out.push_back(Box{a.x, a.y, a.width, a.height});
    }
    if (kids) XFree(kids);
    return out;
}

// A vertical bar (55 wide) fills a column of buttons top to bottom, then the
// next: one column of 47-pixel buttons, then two of 22 pixels, where a
// button of the first column whose neighbour slot in the second is empty is
// widened over that slot (47 pixels).
class TaskbarVerticalTest : public TaskbarTest, public ::testing::WithParamInterface<int> {};

TEST_P(TaskbarVerticalTest, ButtonsBesideEmptySlotsOfTheNextColumnAreWidened) {
    Start(GetParam());
    std::vector<Box> b;
    size_t rows = 0;
    for (int n = 1; n <= 40 && !rows; ++n) {
        MapWindow(100 + 5 * n, 100 + 5 * n, 100, 60, ("w" + std::to_string(n)).c_str());
        ASSERT_TRUE(WaitButtons(static_cast<size_t>(n), &b)) << n << Shot("vertical");
        int x0 = b[0].x;
        for (const Box& c : b) x0 = std::min(x0, c.x);
        size_t second = 0;
        for (const Box& c : b) second += c.x != x0;
        if (second == 0) {
            for (const Box& c : b)
                EXPECT_EQ(c.width, 47) << n << " in one column: " << harness::ToString(c);
            continue;
        }
        ASSERT_EQ(second, 1u) << "the second column began with more than one button";
        // One more window: two buttons in the second column.
        MapWindow(300, 300, 100, 60, "last");
        ASSERT_TRUE(WaitButtons(static_cast<size_t>(n + 1), &b)) << Shot("vertical-two");
        rows = static_cast<size_t>(n - 1);
    }
    ASSERT_GT(rows, 2u) << Shot("vertical-rows");
    int x0 = b[0].x;
    for (const Box& c : b) x0 = std::min(x0, c.x);
    std::vector<Box> first, second;
    for (const Box& c : b) (c.x == x0 ? first : second).push_back(c);
    ASSERT_EQ(first.size(), rows) << Shot("vertical-columns");
    ASSERT_EQ(second.size(), 2u) << Shot("vertical-columns");
    for (size_t r = 0; r < first.size(); ++r)
        EXPECT_EQ(first[r].width, r < 2 ? 22 : 47)
            << "row " << r << ": " << harness::ToString(first[r]) << " " << Shot("vertical-widths");
    for (const Box& c : second) {
        EXPECT_EQ(c.width, 22) << harness::ToString(c);
        EXPECT_EQ(c.x, x0 + 25) << harness::ToString(c);
    }
    EXPECT_EQ(second[0].y, first[0].y);
    EXPECT_EQ(second[1].y, first[1].y);
}

INSTANTIATE_TEST_SUITE_P(Vertical, TaskbarVerticalTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(kEdgeNames[i.param]);
                         });

}  // namespace

// With thumbnails, resting on a task button shows the window's thumbnail
// 15 pixels above the bar, left-aligned with the button; leaving hides it.
TEST_F(TaskbarTest, RestingOnATaskButtonShowsTheWindowsThumbnail) {
    Start(0, {"UseComposite = true", "ThumbSize = 200", "TooltipDelayTime = 200",
              "TooltipDisplayTime = 5000"});
    MapWindow(100, 100, 300, 150, "thumbed");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(1, &buttons)) << Shot("preview-buttons");
    const Box b = buttons[0];
    const Box bar = Geometry(Bar());
    EXPECT_TRUE(PreviewsAbove(x->dpy(), x->root(), bar.y).empty());
    Xdo({"mousemove", std::to_string(b.x + 40), std::to_string(b.y + 20)});
    std::vector<Box> shown;
    ASSERT_TRUE(x->WaitFor([&] {
        shown = PreviewsAbove(x->dpy(), x->root(), bar.y);
        return shown.size() == 1;
    })) << Shot("preview")
        << wm->Log();
    EXPECT_EQ(shown[0].x, b.x);
    EXPECT_EQ(std::max(shown[0].width, shown[0].height), 200) << harness::ToString(shown[0]);
    Xdo({"mousemove", "600", "300"});
    EXPECT_TRUE(x->WaitFor([&] { return PreviewsAbove(x->dpy(), x->root(), bar.y).empty(); }))
        << Shot("preview-left");
    EXPECT_TRUE(wm->Alive());
}
