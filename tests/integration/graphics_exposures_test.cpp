// dar-od's copies between drawables bring it no GraphicsExpose or NoExpose
// events (nothing reads them): counted on its connection through the
// counting protocol proxy of the benchmarks, over a burst of drawing with
// the shipped theme, the taskbar and its pager, desktop icons, windows,
// menus, page switches, the maximised pager and theme rebuilds.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/proxy_fixture.h"
// clang-format on

#include <string>

namespace {

class GraphicsExposuresTest : public ProxiedTaskbarTest {
protected:
    // Waits until dar-od has run the FIFO's commands so far: the last one
    // rewrites _NET_SUPPORTED on the root.
    void WaitCommandsDone() {
        const Atom supported = x->atom("_NET_SUPPORTED");
        XSelectInput(x->dpy(), x->root(), PropertyChangeMask);
        x->Sync();
        Send("ZORWM_UPDATE_WINPROP");
        bool seen = false;
        EXPECT_TRUE(harness::WaitUntil(
            [&] {
                XEvent ev;
                while (XCheckTypedWindowEvent(x->dpy(), x->root(), PropertyNotify, &ev))
                    seen = seen || ev.xproperty.atom == supported;
                return seen;
            },
            std::chrono::seconds(30)))
            << wm->Log();
    }
    long ExposureEvents() const {
        return proxy_->eventsOf(GraphicsExpose) + proxy_->eventsOf(NoExpose);
    }
};

TEST_F(GraphicsExposuresTest, ABurstOfDrawingBringsDarOdNoExposureEventsOfCopies) {
    tree->UseShippedTheme();
    tree->UseFirstStartProgram();  // desktop icons
    StartOnProxy({"DoubleClickTime = 400"});
    for (int i = 0; i < 4; ++i) MapWindow(60 + 120 * i, 80 + 40 * i, 300, 200, "exposures");
    // The four task buttons, beside the quick-launch ones.
    auto buttonsShown = [&] { return Buttons().size() >= 4; };
    ASSERT_TRUE(x->WaitFor(buttonsShown)) << Shot("exposures-start") << wm->Log();
    // Menus: the desktop menu and a submenu, then closed.
    Click(900, 60, 3);
    EXPECT_TRUE(x->WaitFor([&] { return !Menus().empty(); })) << Shot("exposures-menu");
    harness::Run(
        {"xdotool", "key", "--delay", "30", "Down", "Down", "Right", "Escape", "Escape", "Escape"},
        tree->env(xvfb->display()));
    EXPECT_TRUE(x->WaitFor([&] { return Menus().empty(); })) << Shot("exposures-menu-closed");
    // Pages, the maximised pager and back, theme rebuilds.
    for (const char* line : {"ZORWM_GOTO_PAGING 2", "ZORWM_GOTO_PAGING 1", "ZORWM_MAXIMIZE_PAGER",
                             "ZORWM_RESTORE_PAGER", "ZORWM_UPDATE_VAL DecorTheme",
                             "ZORWM_UPDATE_VAL DecorTheme slate"})
        Send(line);
    WaitCommandsDone();
    ASSERT_TRUE(x->WaitFor(buttonsShown)) << Shot("exposures-end") << wm->Log();
    WaitEventsCounted();
    EXPECT_EQ(ExposureEvents(), 0) << "GraphicsExpose " << proxy_->eventsOf(GraphicsExpose)
                                   << ", NoExpose " << proxy_->eventsOf(NoExpose);
}

}  // namespace
