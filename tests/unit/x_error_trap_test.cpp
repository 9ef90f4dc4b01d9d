// The X error trap: errors of the requests made inside it are kept from the
// global handler, counted by the trap, and reported later when asked to,
// without a round trip of their own.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "core/x_error_trap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

#include "core/globals.h"
#include "harness/in_process_display.h"

namespace {

int gUntrapped = 0;
int gReported = 0;
unsigned char gReportedCode = 0;

int CountUntrapped(Display*, XErrorEvent* e) {
    if (!XErrorIsTrapped(e)) ++gUntrapped;
    return 0;
}

void Report(unsigned char code) {
    ++gReported;
    gReportedCode = code;
}

class XErrorTrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Open());
        XSetErrorHandler(CountUntrapped);
        gUntrapped = gReported = 0;
        gReportedCode = 0;
    }
    void TearDown() override { display.Close(); }
    // A property change on a window that does not exist: BadWindow.
    void Fail() {
        unsigned char zero = 0;
        XChangeProperty(gDisplay, 0x7ffffff0, XA_WM_NAME, XA_STRING, 8, PropModeReplace, &zero, 1);
    }
    harness::InProcessDisplay display;
};

TEST_F(XErrorTrapTest, AReportedErrorArrivesAfterTheTrapHasGoneAndOnlyOnce) {
    const unsigned long before = LastKnownRequestProcessed(gDisplay);
    {
        XErrorTrap trap;
        trap.ReportLater(Report);
        Fail();
        Fail();
    }
    // The trap asked the server nothing: no answer has come yet.
    EXPECT_EQ(LastKnownRequestProcessed(gDisplay), before);
    EXPECT_EQ(gReported, 0);
    XSync(gDisplay, False);
    EXPECT_EQ(gReported, 1);
    EXPECT_EQ(gReportedCode, BadWindow);
    EXPECT_EQ(gUntrapped, 0);
    // An error outside any trap reaches the global handler unreported.
    Fail();
    XSync(gDisplay, False);
    EXPECT_EQ(gReported, 1);
    EXPECT_EQ(gUntrapped, 1);
}

TEST_F(XErrorTrapTest, ATrapWithoutErrorsReportsNothingAndCountsWhatFailed) {
    {
        XErrorTrap trap;
        trap.ReportLater(Report);
        XChangeProperty(gDisplay, DefaultRootWindow(gDisplay), XA_WM_NAME, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>("x"), 1);
        EXPECT_FALSE(trap.Failed());
    }
    XSync(gDisplay, False);
    EXPECT_EQ(gReported, 0);
    XErrorTrap trap;
    Fail();
    EXPECT_TRUE(trap.Failed());
    EXPECT_EQ(trap.LastError(), BadWindow);
    EXPECT_EQ(gReported, 0);
    EXPECT_EQ(gUntrapped, 0);
}

}  // namespace
