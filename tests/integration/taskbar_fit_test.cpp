// What the bar holds fits it. The clock keeps its whole text after each
// change of its width: a longer format, the bar moved to a vertical edge,
// the vertical bar's border dragged narrow, a font taken from the Qt
// settings and a bigger clock font (its ink, read from the screen, lies inside the
// tray and the bar, clear of their edges, and is as wide as the whole text).
// Narrow task buttons show a shortened title or the icon alone, never dots
// after dots, and a bar of several rows dragged thin keeps its buttons.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "harness/managed.h"

namespace {

using TaskbarFitTest = TaskbarTest;

constexpr unsigned long kClock = 0xffff00;

TEST_F(TaskbarFitTest, TheWholeClockShowsAfterEveryChangeOfItsWidth) {
    const std::string config = tree->home() + "/.config";
    mkdir(config.c_str(), 0700);
    ASSERT_TRUE(harness::WriteFile(config + "/Trolltech.conf",
                                   "[Qt]\nfont=\"DejaVu Sans,14,-1,5,50,0,0,0,0,0\"\n"));
    Start(0,
          {"ClockStringColor = #ffff00", "OpaqueMove = false", "OpaqueResize = false",
           "TaskbarClockFont = \"DejaVu Sans:pixelsize=12:antialias=false\""},
          {{"LANG", "C.UTF-8"}});
    Window bar = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (bar = Bar()) != 0; }));
    const Window tray = XGetSelectionOwner(x->dpy(), x->atom("_NET_SYSTEM_TRAY_S0"));
    ASSERT_NE(tray, 0u);

    // The clock's ink in root coordinates; empty without ink.
    const auto ink = [&] {
        const Box b = Geometry(bar);
        XImage* im = XGetImage(x->dpy(), x->root(), b.x, b.y, static_cast<unsigned>(b.width),
                               static_cast<unsigned>(b.height), AllPlanes, ZPixmap);
        if (!im) return Box{};
        int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
        for (int yy = 0; yy < b.height; ++yy)
            for (int xx = 0; xx < b.width; ++xx)
                if ((XGetPixel(im, xx, yy) & 0xffffff) == kClock) {
                    x0 = std::min(x0, xx), x1 = std::max(x1, xx);
                    y0 = std::min(y0, yy), y1 = std::max(y1, yy);
                }
        XDestroyImage(im);
        if (x1 < 0) return Box{};
        return Box{b.x + x0, b.y + y0, x1 - x0 + 1, y1 - y0 + 1};
    };
    // The ink is clear of the tray's and the bar's sides (a cut text runs
    // into the side that cuts it) and at least least wide.
    std::string last;
    const auto whole = [&](int least) {
        const Box i = ink(), t = Geometry(tray), b = Geometry(bar);
        last = "ink " + harness::ToString(i) + " tray " + harness::ToString(t) + " bar " +
               harness::ToString(b);
        return i.width >= least && i.x > t.x && i.x + i.width < t.x + t.width - 1 && i.x > b.x &&
               i.x + i.width < b.x + b.width - 1 && i.y >= b.y && i.y + i.height <= b.y + b.height;
    };

    // A longer format on the bottom bar: the tray grows with it. Its ink
    // width is the measure for the same font on the other edges.
    Send("ZORWM_UPDATE_VAL ClockFormat %a %d %b %H:%M:%S");
    ASSERT_TRUE(x->WaitFor([&] { return whole(100); })) << last << " " << Shot("clock-format");
    const int measured = ink().width;

    // The bar moved to the left edge: as wide as the clock needs.
    Xdo({"mousemove", "500", "745", "mousedown", "1", "mousemove", "400", "500", "mousemove", "5",
         "384", "mouseup", "1"});
    ASSERT_TRUE(x->WaitFor([&] { return Geometry(bar).height == 768 && Geometry(bar).x == 0; }))
        << harness::ToString(Geometry(bar)) << " " << Shot("clock-left");
    EXPECT_TRUE(x->WaitFor([&] { return whole(measured - 4); }))
        << last << " " << Shot("clock-left");
    EXPECT_GE(Geometry(bar).width, measured + 10);

    // Its border dragged far to the left: the bar stays as wide as the clock.
    const Box left = Geometry(bar);
    Xdo({"mousemove", std::to_string(left.width - 2), "300", "mousedown", "1", "mousemove",
         std::to_string(left.width - 30), "300", "mousemove", "10", "300", "mouseup", "1"});
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_TRUE(x->WaitFor([&] { return whole(measured - 4); }))
        << last << " " << Shot("clock-thin");
    EXPECT_TRUE(x->WaitFor([&] { return WorkArea().x == Geometry(bar).width; }))
        << harness::ToString(WorkArea());

    // The 14-point font of the Qt settings widens the vertical bar, and so
    // does a bigger clock font after it.
    Send("ZORWM_UPDATE_VAL UseQtFont 4");
    ASSERT_TRUE(x->WaitFor([&] { return whole(measured + 10); }))
        << last << " " << Shot("clock-qt");
    const int qt = ink().width;
    Send("ZORWM_UPDATE_VAL TaskbarClockFont DejaVu Sans:pixelsize=24:antialias=false");
    EXPECT_TRUE(x->WaitFor([&] { return whole(qt + 10); })) << last << " " << Shot("clock-font");
}

// The columns of a root rectangle that hold the colour, as runs of
// neighbouring columns: their widths, left to right.
std::vector<int> ColourRuns(Display* d, const Box& b, unsigned long colour) {
    std::vector<int> runs;
    XImage* im = XGetImage(d, DefaultRootWindow(d), b.x, b.y, static_cast<unsigned>(b.width),
                           static_cast<unsigned>(b.height), AllPlanes, ZPixmap);
    if (!im) return runs;
    int run = 0;
    for (int xx = 0; xx < b.width; ++xx) {
        bool any = false;
        for (int yy = 0; yy < b.height && !any; ++yy)
            any = (XGetPixel(im, xx, yy) & 0xffffff) == colour;
        if (any) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run) runs.push_back(run);
    XDestroyImage(im);
    return runs;
}

TEST_F(TaskbarFitTest, NarrowButtonsShowAShortTitleOrTheIconAlone) {
    Start(2, {"TaskbarStringColor = #ffff00", "ClockFormat = \"%H\""});
    Window bar = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (bar = Bar()) != 0; }));
    for (int i = 0; i < 2; ++i) MapWindow(300, 100 + 150 * i, 200, 100, "Wide Window Title");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(2, &buttons)) << Shot("vertical");
    // Bars of a range of widths give task buttons whose title room passes
    // the widths where only the dots would fit.
    int shown = 0;
    for (int width = 40; width <= 124; width += 4) {
        SCOPED_TRACE(width);
        Send("ZORWM_UPDATE_VAL TaskbarHeight " + std::to_string(width));
        // A new row height builds the bar again, with its frame's 4 pixels.
        ASSERT_TRUE(x->WaitFor([&] { return Geometry(Bar()).width == width + 4; }))
            << harness::ToString(Geometry(Bar()));
        ASSERT_TRUE(harness::WaitIdle(*x));
        for (const Box& b : Buttons(-1)) {
            const std::vector<int> runs = ColourRuns(x->dpy(), b, 0xffff00);
            // Dots alone (runs of at most 3 columns): no letter of the
            // title, which begins with a wide W.
            const bool dotsOnly = !runs.empty() && std::all_of(runs.begin(), runs.end(),
                                                               [](int r) { return r <= 3; });
            EXPECT_FALSE(dotsOnly) << runs.size() << " dots in " << harness::ToString(b) << " "
                                   << Shot("vertical-" + std::to_string(width));
            shown += !runs.empty();
        }
    }
    EXPECT_GT(shown, 0) << "no title was shown at any width " << Shot("vertical");
}

TEST_F(TaskbarFitTest, ABarOfSeveralRowsDraggedThinKeepsItsButtonsInside) {
    Start(0, {"OpaqueResize = false", "TaskbarRows = 3"});
    Window bar = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (bar = Bar()) != 0 && Geometry(bar).height > 100; }));
    for (int i = 0; i < 3; ++i) MapWindow(100 + 40 * i, 100, 200, 100, "w");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(3, &buttons)) << Shot("rows");
    // The top border dragged down to 17 pixels above the screen's bottom.
    const Box tall = Geometry(bar);
    Xdo({"mousemove", "500", std::to_string(tall.y + 1), "mousedown", "1", "mousemove", "500",
         std::to_string(tall.y + 40), "mousemove", "500", "751", "mouseup", "1"});
    ASSERT_TRUE(x->WaitFor([&] { return Geometry(bar).height < tall.height; }))
        << harness::ToString(Geometry(bar)) << Shot("thin");
    ASSERT_TRUE(harness::WaitIdle(*x));
    const Box thin = Geometry(bar);
    EXPECT_GE(thin.height, 45 + 6) << Shot("thin");
    ASSERT_TRUE(WaitButtons(3, &buttons)) << Shot("thin");
    for (const Box& b : buttons)
        EXPECT_TRUE(b.y >= thin.y && b.y + b.height <= thin.y + thin.height)
            << harness::ToString(b) << " in " << harness::ToString(thin) << " " << Shot("thin");
    EXPECT_TRUE(x->WaitFor([&] { return WorkArea().height == 768 - thin.height; }))
        << harness::ToString(WorkArea());
}

// Task buttons draw CJK and emoji titles from the fonts that have them:
// their text differs from the boxes of a title whose characters no font has.
TEST_F(TaskbarFitTest, TaskButtonsShowTitlesInOtherScripts) {
    Start(0, {"TaskbarStringColor = #ffff00"}, {{"LANG", "C.UTF-8"}});
    const char* const titles[] = {
        "\xcd\xb8\xcd\xb9\xcd\xb8",                          // unassigned
        "\xe6\xbc\xa2\xe5\xad\x97\xe6\x96\x87",              // ideographs
        "\xf0\x9f\x8c\x8d\xf0\x9f\x9a\x80\xf0\x9f\x8e\x89",  // emoji
    };
    for (const char* title : titles) {
        Window w = MapWindow(100, 100, 200, 100, "x");
        XChangeProperty(x->dpy(), w, x->atom("_NET_WM_NAME"), x->atom("UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                        static_cast<int>(std::strlen(title)));
    }
    MapWindow(400, 100, 200, 100, "focused");  // the others' buttons are released
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(4, &buttons)) << Shot("scripts");
    ASSERT_TRUE(harness::WaitIdle(*x));
    // Yellow text and its blends over the blue buttons.
    const auto text = [&](const Box& b) {
        XImage* im = XGetImage(x->dpy(), x->root(), b.x, b.y, static_cast<unsigned>(b.width),
                               static_cast<unsigned>(b.height), AllPlanes, ZPixmap);
        int n = 0;
        for (int yy = 0; im && yy < b.height; ++yy)
            for (int xx = 0; xx < b.width; ++xx) {
                const unsigned long p = XGetPixel(im, xx, yy) & 0xffffff;
                n += (p >> 16) >= 0x40 && (p & 0xff) <= 0x40;
            }
        if (im) XDestroyImage(im);
        return n;
    };
    const int boxes = text(buttons[0]), cjk = text(buttons[1]), emoji = text(buttons[2]);
    const std::string shot = Shot("scripts");
    EXPECT_GT(boxes, 10) << shot;
    EXPECT_NE(cjk, boxes) << "the ideographs drawn as boxes " << shot;
    EXPECT_NE(emoji, boxes) << "the emoji drawn as boxes " << shot;
}

}  // namespace
