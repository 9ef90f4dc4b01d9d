// Looking into the event queue: a queued match is taken, and a look finds
// only what is queued already, never reading from the connection.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "core/event_queue.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "core/globals.h"
#include "harness/in_process_display.h"

namespace {

void Touch(Display* d, Window w) {
    long v = 1;
    XChangeProperty(d, w, XA_WM_NAME, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&v), 1);
}

TEST(EventQueue, TakesOnlyQueuedEventsAndReadsNothing) {
    harness::InProcessDisplay x;
    ASSERT_TRUE(x.Open());
    Display* d = gDisplay;
    const Window a = XCreateSimpleWindow(d, gRoot, 0, 0, 10, 10, 0, 0, 0);
    const Window b = XCreateSimpleWindow(d, gRoot, 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(d, a, PropertyChangeMask);
    XSelectInput(d, b, PropertyChangeMask);
    Touch(d, a);
    XSync(d, False);
    ASSERT_EQ(XQLength(d), 1);

    // Another client's change arrives on the socket but is not read yet.
    Display* other = XOpenDisplay(x.Name().c_str());
    ASSERT_NE(other, nullptr);
    Touch(other, b);
    XSync(other, False);
    XCloseDisplay(other);

    XEvent ev;
    EXPECT_FALSE(TakeQueuedTypedWindowEvent(d, b, PropertyNotify, &ev));
    EXPECT_FALSE(TakeQueuedTypedWindowEvent(d, a, Expose, &ev));
    EXPECT_EQ(XQLength(d), 1) << "the look read the connection";
    EXPECT_TRUE(TakeQueuedTypedWindowEvent(d, a, PropertyNotify, &ev));
    EXPECT_EQ(ev.xproperty.window, a);
    EXPECT_EQ(XQLength(d), 0);
    EXPECT_FALSE(TakeQueuedTypedWindowEvent(d, a, PropertyNotify, &ev));
    // The unread event is still there for the loop.
    EXPECT_TRUE(XCheckTypedWindowEvent(d, b, PropertyNotify, &ev));
}

}  // namespace
