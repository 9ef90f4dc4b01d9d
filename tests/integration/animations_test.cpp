// The stepwise animations (the pager's and the switcher's map effects, the
// tooltip's slide, the taskbar's auto-hide slide, the page switch) and a
// paging belt's resistance run from the main loop's timers: while one runs,
// dar-od answers its clients, and each ends where it ended before.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/restart.h"
#include "switcher_fixture.h"

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

struct Place {
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;
};

// The switcher tests' screen (Composite and RENDER) and their xdotool.
class AnimationsTest : public SwitcherTest {
protected:
    void Send(const std::string& function) {
        ASSERT_TRUE(harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()), function + "\n"));
    }
    Place PlaceOf(Window w) {
        XWindowAttributes a;
        if (!w || !XGetWindowAttributes(x->dpy(), w, &a)) return {};
        return Place{a.map_state == IsViewable, a.x, a.y, a.width, a.height};
    }
    // The topmost viewable override-redirect InputOutput window of the root
    // that passes the test (the pager, the switcher, a tooltip).
    Window TopOverride(const std::function<bool(Window, const XWindowAttributes&)>& test) {
        std::vector<Window> stack = harness::RootStack(*x);
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), *it, &a) && a.map_state == IsViewable &&
                a.override_redirect && a.c_class == InputOutput && test(*it, a))
                return *it;
        }
        return 0;
    }
    // An animation of about a second: `trigger` starts it and `started` sees
    // its first steps. dar-od then answers another client within a few
    // frames while the steps go on, and the animation comes to `ended`.
    void AnswersWhileItRuns(const std::function<void()>& trigger,
                            const std::function<bool()>& started,
                            const std::function<bool()>& ended) {
        trigger();
        ASSERT_TRUE(x->WaitFor(started)) << wm->Log();
        const auto t0 = steady_clock::now();
        Idle();
        const long ms = duration_cast<milliseconds>(steady_clock::now() - t0).count();
        EXPECT_LT(ms, 200);
        EXPECT_FALSE(ended()) << "ended before dar-od answered, after " << ms << " ms";
        EXPECT_TRUE(x->WaitFor(ended)) << wm->Log();
        EXPECT_EQ(wm->Problems(), "");
    }
};

// The free pager grows in 100 steps when it comes back; the last step is its
// place.
TEST_F(AnimationsTest, ThePagerGrowsWhileDarOdAnswers) {
    Start({"UsePager = true", "EmbeddedPager = false", "PagerMapStyle = TopToBottom",
           "PagerMapSpeed = 100"});
    auto pager = [&] {
        return TopOverride([&](Window w, const XWindowAttributes&) {
            auto types = x->GetAtomNames(w, "_NET_WM_WINDOW_TYPE");
            return types && !types->empty() && (*types)[0] == "_NET_WM_WINDOW_TYPE_DOCK";
        });
    };
    // Its full size: its children (which the effect does not size) and
    // the frame's edge around them.
    auto grown = [&](Window w, Place* out) {
        Window r, p, *kids = nullptr;
        unsigned n = 0;
        int inset = 1 << 20, right = 0, bottom = 0;
        if (!w || !XQueryTree(x->dpy(), w, &r, &p, &kids, &n)) return false;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), kids[i], &a)) continue;
            inset = std::min(inset, a.x);
            right = std::max(right, a.x + a.width);
            bottom = std::max(bottom, a.y + a.height);
        }
        if (kids) XFree(kids);
        *out = PlaceOf(w);
        return n > 0 && out->viewable && out->width == right + inset &&
               out->height == bottom + inset;
    };
    // The first showing ends at its full size.
    Place full;
    ASSERT_TRUE(x->WaitFor([&] { return grown(pager(), &full); })) << wm->Log();
    Send("ZORWM_DISABLE_PAGER");
    ASSERT_TRUE(x->WaitFor([&] { return pager() == 0; })) << wm->Log();
    Window shown = 0;
    AnswersWhileItRuns([&] { Send("ZORWM_ENABLE_PAGER"); },
                       [&] {
                           Place p = PlaceOf(shown = pager());
                           return p.viewable && p.height > 1 && p.height < full.height / 2;
                       },
                       [&] {
                           Place p = PlaceOf(shown);
                           return p.viewable && p.x == full.x && p.y == full.y &&
                                  p.width == full.width && p.height == full.height;
                       });
}

// The switcher shrinks away in 100 steps after Escape; its unmap follows the
// last one.
TEST_F(AnimationsTest, TheSwitcherShrinksWhileDarOdAnswers) {
    // The list: 36 pixels a row and 12 more, 612 wide.
    Start({"SwitcherMapStyle = TopToBottom", "SwitcherMapSpeed = 100", "SwitcherVertical = true"});
    Open("one", {}, {}, 0, 40, 40);
    Open("two", {}, {}, 0, 300, 60);
    auto switcher = [&] {
        return TopOverride([](Window, const XWindowAttributes& a) {
            return a.width >= 100 && !(a.width == 1024 && a.height == 768);
        });
    };
    Send("ZORWM_SWITCHER_TOGGLE");
    Window w = 0;
    Place full;
    ASSERT_TRUE(x->WaitFor([&] {
        full = PlaceOf(w = switcher());
        return full.width == 612 && full.height == 2 * 36 + 12;
    })) << wm->Log();
    AnswersWhileItRuns(
        [&] {
            Xdotool({"key", "Escape"});
        },
        [&] {
            Place p = PlaceOf(w);
            return p.viewable && p.height < full.height / 2;
        },
        [&] { return !PlaceOf(w).viewable; });
    // Shown again at its full place: the last hiding's size is gone.
    Send("ZORWM_SWITCHER_TOGGLE");
    EXPECT_TRUE(x->WaitFor([&] {
        Place p = PlaceOf(switcher());
        return p.viewable && p.height == full.height && p.width == full.width;
    })) << wm->Log();
    Xdotool({"key", "Escape"});
}

// The tooltip slides open in 100 steps and ends where it shows at once.
TEST_F(AnimationsTest, TheTooltipSlidesOpenWhileDarOdAnswers) {
    Start({"TooltipDelayTime = 100", "TooltipDisplayTime = 30000", "TooltipMotionSpeed = 1"});
    Window w = Open("tipped", {}, {}, 0, 300, 300, 300, 200);
    // Over the close button, the right end of the title bar: the tooltip's
    // place relative to the pointer.
    int px = 0, py = 0;
    auto hover = [&] {
        int fx = 0, fy = 0;
        unsigned fw = 0, fh = 0;
        ASSERT_TRUE(x->RootGeometry(harness::TopLevelOf(*x, w), &fx, &fy, &fw, &fh));
        px = fx + static_cast<int>(fw) - 13, py = fy + 13;
        Xdotool({"mousemove", std::to_string(px - 30), std::to_string(py)});
        Xdotool({"mousemove", std::to_string(px), std::to_string(py)});
    };
    auto tip = [&] {
        return TopOverride([](Window, const XWindowAttributes& a) { return a.border_width == 1; });
    };
    hover();
    Place full;
    ASSERT_TRUE(x->WaitFor([&] { return (full = PlaceOf(tip())).viewable; })) << wm->Log();
    ASSERT_GT(full.height, 4);
    full.x -= px, full.y -= py;
    Xdotool({"mousemove", "700", "700"});
    ASSERT_TRUE(x->WaitFor([&] { return tip() == 0; })) << wm->Log();
    // The speed is read at start: the same tooltip again after a restart
    // (the last line of a setting holds).
    for (const std::string& rc :
         {tree->system() + "/en.rar-orud", tree->home() + "/.zor/en.rar-orud"})
        ASSERT_TRUE(harness::WriteFile(rc, harness::ReadFile(rc) + "TooltipMotionSpeed = 100\n"));
    Send("ZORWM_RESTART");
    ASSERT_TRUE(
        harness::WaitForRestart(*wm, xvfb->display(), harness::FifoPath(*tree, xvfb->display()), 1))
        << wm->Log();
    Idle();
    Window t = 0;
    AnswersWhileItRuns(
        hover,
        [&] {
            Place p = PlaceOf(t = tip());
            return p.viewable && p.height < full.height / 2;
        },
        [&] {
            Place p = PlaceOf(t);
            return p.viewable && p.x - px == full.x && p.y - py == full.y &&
                   p.width == full.width && p.height == full.height;
        });
}

// The auto-hidden taskbar slides to its 2-pixel strip and back in 100
// steps each.
TEST_F(AnimationsTest, TheTaskbarSlidesWhileDarOdAnswers) {
    Start({"UseTaskbar = true", "TaskbarAutoHide = true", "TaskbarHideDelay = 100",
           "GradTaskbarMotionSpeed = 100", "TaskbarPosition = Bottom"});
    auto bar = [&] {
        return TopOverride([](Window, const XWindowAttributes& a) { return a.width == 1024; });
    };
    Window b = 0;
    Place shown;
    ASSERT_TRUE(x->WaitFor([&] { return (shown = PlaceOf(b = bar())).viewable; })) << wm->Log();
    ASSERT_EQ(shown.y + shown.height, 768);
    auto at = [&](int y) {
        Place p = PlaceOf(b);
        return p.viewable && p.x == 0 && p.y == y && p.height == shown.height;
    };
    auto between = [&] {
        const int y = PlaceOf(b).y;
        return y > shown.y + 2 && y < 766 - 2;
    };
    AnswersWhileItRuns(
        [&] {
            Xdotool({"mousemove", "500", "300"});
        },
        between, [&] { return at(766); });
    AnswersWhileItRuns(
        [&] {
            Xdotool({"mousemove", "500", "767"});
        },
        between, [&] { return at(shown.y); });
}

// A page switch of 100 steps: the frames go through them while dar-od
// answers; a window opened meanwhile lands on the new page, and a second
// switch puts the running one at its end before its own steps.
TEST_F(AnimationsTest, APageSwitchStepsWhileDarOdAnswers) {
    Start({"UsePager = true", "PagingSpeed = 100"});
    const Window a = Open("stepping", {}, {}, 0, 100, 100);
    const Window frame = harness::TopLevelOf(*x, a);
    const Place home = PlaceOf(frame);
    auto page = [&] {
        auto v = x->GetCardinals(x->root(), "_NET_CURRENT_DESKTOP");
        return v && !v->empty() ? (*v)[0] : -1;
    };
    Window late = 0;
    AnswersWhileItRuns(
        [&] {
            Wmctrl({"-s", "1"});
        },
        [&] {
            const int fx = PlaceOf(frame).x;
            return fx < home.x - 10 && fx > home.x - 1024 + 10;
        },
        [&] {
            if (!late) {
                // Still stepping: the page is already the new one.
                EXPECT_EQ(page(), 1);
                late = Open("late", {}, {}, 0, 200, 150);
            }
            return PlaceOf(frame).x == home.x - 1024 && PlaceOf(frame).y == home.y;
        });
    ASSERT_NE(late, 0u);
    auto desktop = x->GetCardinals(late, "_NET_WM_DESKTOP");
    ASSERT_TRUE(desktop && !desktop->empty());
    EXPECT_EQ((*desktop)[0], 1);
    const Place latePlace = PlaceOf(harness::TopLevelOf(*x, late));
    EXPECT_TRUE(latePlace.x >= 0 && latePlace.x < 1024 && latePlace.y >= 0 && latePlace.y < 768)
        << latePlace.x << "," << latePlace.y;

    // Page 1 to page 0, and at once on to page 2 (below page 0).
    Wmctrl({"-s", "0"});
    Wmctrl({"-s", "2"});
    EXPECT_TRUE(x->WaitFor([&] {
        Place p = PlaceOf(frame);
        return page() == 2 && p.x == home.x && p.y == home.y - 768;
    })) << PlaceOf(frame).x
        << "," << PlaceOf(frame).y;
    Idle();
    EXPECT_EQ(wm->Problems(), "");
}

// The pointer resting on a paging belt: dar-od answers while the
// resistance runs out, then pages and pushes the pointer back inside.
TEST_F(AnimationsTest, ABeltWaitsOutItsResistanceWhileDarOdAnswers) {
    Start({"UsePager = true", "PagingBeltSize = 4", "PagingResistance = 1000"});
    auto page = [&] {
        auto v = x->GetCardinals(x->root(), "_NET_CURRENT_DESKTOP");
        return v && !v->empty() ? (*v)[0] : -1;
    };
    Xdotool({"mousemove", "1022", "300"});
    const auto t0 = steady_clock::now();
    Idle();
    const long ms = duration_cast<milliseconds>(steady_clock::now() - t0).count();
    EXPECT_LT(ms, 200);
    EXPECT_EQ(page(), 0) << "paged before the resistance, after " << ms << " ms";
    EXPECT_TRUE(x->WaitFor([&] { return page() == 1; })) << wm->Log();
    Window r, c;
    int px = 0, py = 0, wx, wy;
    unsigned m;
    EXPECT_TRUE(x->WaitFor([&] {
        return XQueryPointer(x->dpy(), x->root(), &r, &c, &px, &py, &wx, &wy, &m) && px >= 4 &&
               px < 1020 && py == 300;
    })) << px
        << "," << py;
    EXPECT_EQ(wm->Problems(), "");
}

}  // namespace
