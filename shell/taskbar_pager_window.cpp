// The taskbar's window that holds the embedded pager: its size for the page
// grid and the bar's thickness, and its place beside the tray (or at the
// start of the bar).
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "shell/pager.h"
#include "shell/taskbar.h"
#include "widgets/mz_image.h"

// Runs once, as an existing window makes it return. Only the side across the bar is given, less 6
// pixels, and the other is passed as 0: a horizontal bar 40 thick asks for a height of 34.
void Taskbar::CreatePagerWindow() {
    if (!gDisplay || !inner || pagerWindow) return;
    const Rect& r = CurrentRect();
    const IntPair s = IsHorizontal()
                          ? CalcPageSize(IntPair{0, static_cast<int32_t>(r.height) - 6}, PagingSize)
                          : CalcPageSize(IntPair{static_cast<int32_t>(r.width) - 6, 0}, PagingSize);
    // X refuses a window with a zero side, so both are at least 1.
    pagerWidth = s.first > 0 ? s.first : 1;
    pagerHeight = s.second > 0 ? s.second : 1;
    XSetWindowAttributes a{};
    a.background_pixel = TaskbarColor.pixel;
    a.event_mask = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                   PointerMotionMask | ExposureMask | SubstructureNotifyMask;
    XErrorTrap trap;
    pagerWindow = XCreateWindow(gDisplay, inner, 0, 0, static_cast<unsigned>(pagerWidth),
                                static_cast<unsigned>(pagerHeight), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixel | CWEventMask, &a);
    // Needs the window created just above. The window is not mapped here.
    if (innerBackground) innerBackground->SetBackground(pagerWindow);
}

// Takes the tray's place and the length used at the bar's start, in the inner window's
// coordinates, because a move is relative to the parent. With the tray at 900 and a pager 120
// wide, pagerX is 778, which leaves 2 pixels between them.
void Taskbar::PlacePagerWindow(int trayX, int trayY, int startLength) {
    if (!pagerWindow || !gDisplay) return;
    const bool atStart = UsePager && gPager && EmbeddedPagerAtLeft;
    if (IsHorizontal()) {
        pagerX = atStart ? startLength + 10 : trayX - pagerWidth - 2;
        pagerY = position == 1 ? 1 : 0;
    } else {
        pagerX = position == 2 ? 1 : 0;
        pagerY = atStart ? startLength + 5 : trayY - pagerHeight - 1;
    }
    XErrorTrap trap;
    XMoveWindow(gDisplay, pagerWindow, pagerX, pagerY);
}
