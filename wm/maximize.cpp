// Maximising a window to the work area of its screen (or the whole screen).
#include "wm/maximize.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "services/sound.h"
#include "wm/ewmh_state.h"
#include "wm/lumo.h"
#include "wm/maximize_geometry.h"
#include "wm/panels.h"
#include "wm/placement.h"
#include "wm/window_observer.h"

Rect LessOrigin(const Rect& r, const Point& o) {
    return Rect{r.x - o.x, r.y - o.y, r.width, r.height};
}

WindowOpGrab::WindowOpGrab() {
    if (!gDisplay) return;
    GrabServer(gDisplay);
    // Remembers that a grab was really taken, so the destructor never releases one that was not.
    // Every return of the operation then ends its grab.
    held_ = true;
}

WindowOpGrab::~WindowOpGrab() {
    if (held_) UngrabServer(gDisplay);
}

// Takes the page's origin off the reference point first, so the answer is the same on every page.
// With a page origin of 3840, an x of 5900 becomes 2060, which lies in a right-hand area starting
// at 1920. An area with no width or height is skipped, and 0 is the answer when neither matches.
int Lumo::GetScreenArea() const {
    const Point ref = ReferencePoint(frameRect);
    // Pages are the size of the whole screen (every Xinerama screen).
    Point page;
    SnapToPage(&page, ref, static_cast<int>(gScreenRect.width),
               static_cast<int>(gScreenRect.height));
    const Point onScreen{ref.x - page.x, ref.y - page.y};
    const Rect& right = gAreaRightOfPrimary;
    const Rect& below = gAreaBelowPrimary;
    if (right.width && right.height && PointInRect(onScreen, right)) return 1;
    if (below.width && below.height && PointInRect(onScreen, below)) return 2;
    return 0;
}

// The primary screen on the shown page is tried first, so a window that IsInRect accepts there
// gets 0 even if its reference point lies in another area.
int MaximizeAreaOf(const Lumo* lumo) {
    const Point o = ShownPageOrigin();
    const Rect primary{o.x, o.y, static_cast<uint32_t>(DesktopWidth()),
                       static_cast<uint32_t>(DesktopHeight())};
    if (lumo->IsInRect(primary)) return 0;
    return lumo->GetScreenArea();
}

// wholeScreen matters only for the primary screen, and without a root record it falls back to the
// work area.
Rect MaximizeAreaRect(int which, bool wholeScreen) {
    if (which == 1) return gAreaRightOfPrimary;
    if (which == 2) return gAreaBelowPrimary;
    if (wholeScreen && gRootLumo) return gRootLumo->frameRect;
    return gWorkArea;
}

Rect Lumo::CalcMaximizedRect(const Rect& area, int32_t maxWidth, int32_t maxHeight,
                             int32_t incWidth, int32_t incHeight, int32_t baseWidth,
                             int32_t baseHeight, const Rect* limit) const {
    uint32_t top, bottom, left, right, title, edge;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    // The borders are summed per axis, as CalcMaximizedFrame needs only the totals. The title and
    // edge count towards the height.
    const MaximizeHints h{maxWidth,
                          maxHeight,
                          incWidth,
                          incHeight,
                          baseWidth,
                          baseHeight,
                          static_cast<int32_t>(left + right),
                          static_cast<int32_t>(top + bottom + title + edge)};
    return CalcMaximizedFrame(area, h, limit, gWorkArea);
}

Rect MaximizedFrameIn(const Lumo* lumo, const Rect& area, const Rect* limit) {
    // Increments of zero can be passed on as they are, since CalcMaximizedFrame counts anything
    // below 1 as 1.
    const XSizeHints& s = lumo->sizeHints;
    // Records whose hints were never read hold zeros: no maximum then.
    const int32_t maxW = s.max_width > 0 ? s.max_width : 32767;
    const int32_t maxH = s.max_height > 0 ? s.max_height : 32767;
    return lumo->CalcMaximizedRect(area, maxW, maxH, s.width_inc, s.height_inc, s.base_width,
                                   s.base_height, limit);
}

bool TaskButtonScreenRect(const Lumo* lumo, Rect* out) {
    const TaskbarPanel* taskbar = UseTaskbar ? CurrentTaskbar() : nullptr;
    if (!taskbar || !lumo->taskbarButton || !FindTaskButton(lumo, nullptr, out)) return false;
    const Rect& bar = taskbar->CurrentRect();
    // The button's rectangle is relative to the bar: an x of 5 in a bar at 100 becomes 105 on the
    // screen.
    out->x += bar.x;
    out->y += bar.y;
    return true;
}

void AnimateWindowFrame(Lumo* lumo, const Rect& from, const Rect& to) {
    const int speed = GradWindowMapSpeed;
    // This setting is shared by all windows, so it is put back as soon as the animation returns.
    GradWindowMapSpeed = 0;
    lumo->AnimateFrame(from, to);
    GradWindowMapSpeed = speed;
}

void ShowClientIconWindow(Lumo* lumo, bool show) {
    if (!gDisplay || !lumo->wmHints || !(lumo->wmHints->flags & IconWindowHint)) return;
    const Window icon = lumo->wmHints->icon_window;
    if (!icon || lumo->clientLost) return;
    XErrorTrap trap;
    if (show) {
        const Rect& root = gRootLumo ? gRootLumo->frameRect : gScreenRect;
        // The first point past the lower right corner, such as 1920,1080 on a screen of that size,
        // so the icon window is mapped yet out of sight.
        XMoveWindow(gDisplay, icon, static_cast<int>(root.width), static_cast<int>(root.height));
        XMapWindow(gDisplay, icon);
    } else {
        XUnmapWindow(gDisplay, icon);
    }
}

// Refuses the root record, a window already maximized and one with a strut. The rest depends on
// order: the old flags and rectangle are saved before they change, and the state is set before the
// frame is resized and shown.
bool Lumo::MaximizeWindow(bool animate, bool withTransients, bool wholeScreen) {
    if (this == gRootLumo || (state & WS_MAXIMIZED) || HasStrut()) return false;
    const int which = MaximizeAreaOf(this);
    WindowOpGrab grab;
    if (!CurrentPageGrid()) AssertFailed("resize_sp", 96);
    const Point origin = ShownPageOrigin();
    const bool wasMinimized = (state & WS_MINIMIZED) != 0;
    Rect source = LessOrigin(frameRect, origin);
    if (wasMinimized) {
        SetWMState(NormalState);
        // A minimized window grows out of its task button, in place of the frame rectangle set
        // above.
        TaskButtonScreenRect(this, &source);
        // Shown again: its icon window goes as when it is restored.
        ShowClientIconWindow(this, false);
    } else {
        // Saved only here: a minimized window that reaches this point was not maximized, so
        // MinimizeWindow has already stored its flags.
        flagsBeforeMaximize = flags;
        if (gDisplay && frame) {
            XErrorTrap trap;
            for (int i = 0; i < 4; ++i) {
                if (corners[i]) XUnmapWindow(gDisplay, corners[i]);
                if (sides[i]) XUnmapWindow(gDisplay, sides[i]);
            }
        }
    }
    // Has to follow the saving of the flags, which would otherwise lose the border for good, and
    // precede the frame calculation, which asks for the border sizes.
    ResetFlags(WF_BORDER);
    const Rect area = MaximizeAreaRect(which, wholeScreen);
    const Rect target = MaximizedFrameIn(this, area, &area);
    // The target is in screen coordinates, which the animation uses, while frameRect includes the
    // page: x 0 on a page at 1920 becomes 1920.
    const Rect newFrame{target.x + origin.x, target.y + origin.y, target.width, target.height};
    // SetFrameRect below moves the window, so the old rectangle has to be kept before it.
    rectBeforeMaximize = clientRect;
    state = (state & ~WS_MINIMIZED) | WS_MAXIMIZED;
    if (UseTaskbar && animate) AnimateWindowFrame(this, source, target);
    PlaySound(MaximizeSound, false);
    SetFrameRect(newFrame, true, true);
    // The thin border is the X border of the frame window, which lies outside its width and height
    // and would stick out of the area.
    if (HasFlag(WF_THIN_BORDER) && gDisplay && frame) {
        XErrorTrap trap;
        XSetWindowBorderWidth(gDisplay, frame, 0);
    }
    ConfigureFrame(true);
    ShowWindow(withTransients);
    SetFocus(true);
    SendConfigureNotify();
    if (!wholeScreen) AddNetWmState(this, 0xC);
    // Takes back the 0x80 that MinimizeWindow added.
    if (wasMinimized) RemoveNetWmState(this, 0x80);
    return true;
}
