// Focus events against a private X server: a FocusOut that the server sent
// before dar-od's last focus change (still queued when a command moved the
// focus back) leaves the focus where dar-od put it; a later one takes it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <memory>

#include "core/event.h"
#include "core/globals.h"
#include "harness/in_process_display.h"
#include "wm/atoms.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"

namespace {

class FocusEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Open());
        ASSERT_TRUE(InternAtoms());
        for (Lumo* l : {&a, &b}) {
            l->frame = XCreateSimpleWindow(gDisplay, gRoot, 0, 0, 200, 200, 0, 0, 0);
            l->client = XCreateSimpleWindow(gDisplay, l->frame, 0, 0, 100, 100, 0, 0, 0);
            XSelectInput(gDisplay, l->client, FocusChangeMask);
            XMapWindow(gDisplay, l->client);
            XMapWindow(gDisplay, l->frame);
            XSaveContext(gDisplay, l->client, gLumoContext, reinterpret_cast<XPointer>(l));
            l->mapped = true;
        }
        XSync(gDisplay, False);
        Drain();
    }
    void TearDown() override {
        gFocusLumo = nullptr;
        gFocusMgr.mapped.Clear(false, false);
        for (Lumo* l : {&a, &b}) l->client = l->frame = 0;
        display.Close();
    }
    // Hands every queued focus event to the handlers, as the main loop does.
    void Drain() {
        XSync(gDisplay, False);
        while (XPending(gDisplay)) {
            XEvent ev;
            XNextEvent(gDisplay, &ev);
            if (ev.type == FocusIn) gEvent.HandleFocusIn(&ev.xfocus);
            if (ev.type == FocusOut) gEvent.HandleFocusOut(&ev.xfocus);
        }
    }
    Window CurrentFocus() {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(gDisplay, &w, &revert);
        return w;
    }
    harness::InProcessDisplay display;
    Lumo a, b;
};

TEST_F(FocusEvents, AFocusOutSentBeforeTheLastFocusChangeIsStale) {
    a.SetFocus(true);
    Drain();
    ASSERT_EQ(gFocusLumo, &a);
    // The focus goes to b, and back to a before the events of the first
    // change are read.
    b.SetFocus(true);
    XSync(gDisplay, False);
    a.SetFocus(true);
    Drain();
    EXPECT_EQ(gFocusLumo, &a) << "an old FocusOut took the focus back";
    EXPECT_EQ(CurrentFocus(), a.client);

    // Another client moving the focus away afterwards is seen.
    Display* other = XOpenDisplay(display.Name().c_str());
    ASSERT_NE(other, nullptr);
    XSetInputFocus(other, b.client, RevertToParent, CurrentTime);
    XSync(other, False);
    XCloseDisplay(other);
    Drain();
    EXPECT_EQ(gFocusLumo, nullptr);
}

}  // namespace
