/*
 * Builds and runs the bar as nested windows: a frame on the screen edge, an inner area for the
 * buttons inside it, and a tray for indicators and clock inside that. Position 0 is the bottom
 * edge, 1 top, 2 left and 3 right, and rects keeps one rectangle per edge. CreateTaskbar measures
 * and constructs, SetPosition places the windows and lays out tray and buttons, and Map shows the
 * result; RecreateTaskbar runs that whole path and moves the window buttons across. Layout,
 * drawing and work area calculations read position and the current rectangle, so both must be set
 * before them.
 */
#include "shell/taskbar.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>

#include "config/decor_theme.h"
#include "config/named_menus.h"
#include "config/variables.h"
#include "core/folder_reload.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/menu_builders.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/quick_launch.h"
#include "shell/start_button.h"
#include "shell/taskbar_button.h"
#include "shell/taskbar_rebuild.h"
#include "shell/taskbar_sizes.h"
#include "shell/tray_paint.h"
#include "widgets/composite_hints.h"
#include "widgets/deferred_picture.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"
#include "wm/window_query.h"

// Stays null while there is no bar, and is assigned only after the constructor has returned; code
// running inside the constructor has to be handed the object itself.
Taskbar* gTaskbar = nullptr;

namespace {
// The window code reads the bar through its panel record.
[[maybe_unused]] const bool kTaskbarPanelSourceSet = (
    gTaskbarPanelSource = []() -> TaskbarPanel* { return gTaskbar; }, true);
}  // namespace
bool gTaskbarHeightChanged = false;

namespace {

// Pixels on one side of the tray, so width sums count it twice.
constexpr int kTrayMargin = 3;

// Prefers the root's frame rectangle, but a root that is missing or has a zero side would give
// useless bar sizes, so the plain screen rectangle stands in then.
Rect ScreenSize() {
    if (gRootLumo && gRootLumo->frameRect.width && gRootLumo->frameRect.height)
        return gRootLumo->frameRect;
    return gScreenRect;
}

}  // namespace

// Leaves gTaskbar null when there is no root or the bar is switched off, so callers must test it
// afterwards. The new bar is neither placed nor mapped here; SetPosition and Map do that.
void CreateTaskbar() {
    if (!gRootLumo || !UseTaskbar) {
        gTaskbar = nullptr;
        return;
    }
    // Sizes come first because the constructor reads the button and row heights to work out its
    // rectangles.
    CalcTaskbarSizes();
    InitTaskbarButtonSizes();
    const int startWidth = CalcStartButtonWidth();
    gTaskbar = new Taskbar(TaskbarRows);
    if (!UseStartButton) return;
    // A button left from an earlier bar had its window in that bar.
    delete gRootLumo->taskbarButton;
    gRootLumo->taskbarButton = new StartButton(gRootLumo, startWidth, true);
}

// Creates the windows, menus and toolbar but leaves the frame unmapped with placeholder geometry.
// An edge setting outside 0 to 3 falls back to the bottom.
Taskbar::Taskbar(int rows) {
    position = TaskbarPosition >= 0 && TaskbarPosition < 4 ? TaskbarPosition : 0;
    dropSide = -1;
    StartClock();
    // Tray least size: its margins; the clock and indicators add to it.
    trayWidth = 2 * kTrayMargin + (clockWidth ? clockWidth : 0);
    trayHeight = gTaskButtonHeight;
    quickWidth = 0;
    quickHeight = gTaskButtonHeight;

    const Rect screen = ScreenSize();
    const int W = static_cast<int>(screen.width), H = static_cast<int>(screen.height);
    const int T = TaskbarThickness(gTaskbarFirstRowHeight, gTaskbarRowHeight, rows, H);
    // A vertical bar must be wide enough for the clock text, so the larger of the thickness and
    // clock width plus 6 is taken, then 4 added for the frame strip. With T 30 and a clock of 60
    // that is 66 + 4 = 70, cut to the screen width if larger.
    int V = (T > clockWidth + 6 ? T : clockWidth + 6) + 4;
    if (V > W) V = W;
    TaskbarEdgeRects(W, H, T, V, rects);

    if (gDisplay) {
        XSetWindowAttributes a{};
        // Override-redirect keeps the map and configure requests for this window from being
        // redirected to a window manager.
        a.override_redirect = True;
        a.background_pixel = TaskbarColor.pixel;
        a.event_mask = ExposureMask | Button1MotionMask | EnterWindowMask | LeaveWindowMask |
                       ButtonPressMask | ButtonReleaseMask;
        // Starts just off the screen's top left corner at a dummy size; SetPosition supplies the
        // real rectangle before Map shows the frame.
        frame = XCreateWindow(gDisplay, gRoot, -10, -10, 10, 10, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
        SetCompositeHints(frame, XA_NET_WM_WINDOW_TYPE_DOCK, TaskbarShadow, TaskbarOpacity,
                          TaskbarFadeShow, TaskbarFadeHide);
        XSetWindowAttributes ia{};
        ia.background_pixel = TaskbarColor.pixel;
        // No exposures: the inner area shows its background only, which
        // the server paints where a task button moved away or narrowed.
        ia.event_mask = Button1MotionMask | ButtonPressMask | ButtonReleaseMask;
        ia.cursor = gCursors[kArrowCursor];
        inner = XCreateWindow(gDisplay, frame, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWBackPixel | CWEventMask | CWCursor, &ia);
        XSetWindowAttributes ta{};
        ta.background_pixel = TaskbarColor.pixel;
        // Substructure redirect turns map and configure requests from docked client windows into
        // events for this program, so the tray layout decides their geometry.
        ta.event_mask = SubstructureRedirectMask | ExposureMask | PointerMotionMask |
                        EnterWindowMask | LeaveWindowMask | ButtonPressMask | ButtonReleaseMask;
        tray = XCreateWindow(gDisplay, inner, 0, 0, static_cast<unsigned>(trayWidth),
                             static_cast<unsigned>(trayHeight), 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel | CWEventMask, &ta);
        // The children can be mapped already, since they stay unviewable until Map maps the frame
        // around them.
        XMapWindow(gDisplay, inner);
        XMapWindow(gDisplay, tray);
        if (UsePager && EmbeddedPager) CreatePagerWindow();
    }
    LoadFlagImages();
    {
        // A menu's scalable icons are decoded when it first shows them.
        DeferScalablePictures later;
        kbMenu = BuildMenu(gXkbMenuItems, gRootLumo);
        securityMenu = BuildMenu(gMACLevelMenuItems, gRootLumo);
        menu = BuildMenu(gTaskbarMenuItems, gRootLumo);
    }
    // Failing to get the tray selection is only logged; the rest of the bar is still built.
    if (gDisplay && !AcquireTraySelection(tray)) LogMessage("Can't locate tray");
    LoadToolbar(this);
    // The quick-launch area is empty until its buttons load.
    if (quickHeight == 0) quickHeight = gTaskButtonHeight;
    // Three pixels is also the width LayoutTray gives an empty quick-launch area on a horizontal
    // bar.
    if (quickWidth == 0) quickWidth = 3;
    if (gDisplay) {
        XSetWindowAttributes ma{};
        ma.background_pixel = gPresetColors[kColorRed].pixel;
        const bool horizontal = IsHorizontal();
        // A line one pixel thick that crosses the bar: upright on a horizontal bar, flat on a
        // vertical one. It is left unmapped here, and SetPosition resizes it when the edge
        // changes.
        dropMarker = XCreateWindow(gDisplay, inner, 0, 0,
                                   horizontal ? 1 : static_cast<unsigned>(gTaskButtonHeight),
                                   horizontal ? static_cast<unsigned>(gTaskButtonHeight) : 1, 0,
                                   CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &ma);
    }
}

// Takes things down from users to owners: timers and clock first, so nothing calls back into a
// half-destroyed bar, then buttons, then X windows, and images and menus last.
Taskbar::~Taskbar() {
    if (gTimer) gTimer->CancelBoundTo(this);
    StopClock();
    DeleteToolbarButtons(this);
    // The start button lives in the bar's inner window and goes with it.
    if (gRootLumo && gRootLumo->taskbarButton) {
        delete gRootLumo->taskbarButton;
        gRootLumo->taskbarButton = nullptr;
    }
    if (gDisplay) {
        XErrorTrap trap;
        if (tray) ReleaseTraySelection(tray);
        if (dropMarker) XDestroyWindow(gDisplay, dropMarker);
        // The docked windows leave before their frames go with the tray.
        DetachAllIndicators();
        if (frame) {
            // Destroying the frame also destroys inner and tray, so the text code has to drop its
            // hold on the three windows beforehand.
            ForgetTextDrawable(frame);
            ForgetTextDrawable(inner);
            ForgetTextDrawable(tray);
            XDestroyWindow(gDisplay, frame);
        }
    }
    ReleaseImage(&frameBackground);
    ReleaseImage(&innerBackground);
    ReleaseImage(&trayBackground);
    for (MzImage*& m : flagImages) ReleaseImage(&m);
    // A menu whose item runs now (one that rebuilds the bar) goes once the
    // run has returned.
    for (Menu** m : {&menu, &clockMenu, &kbMenu, &securityMenu}) {
        DisposeMenu(*m);
        *m = nullptr;
    }
    // The pointer may already name another bar, which must not be cleared by the end of this one.
    if (gTaskbar == this) gTaskbar = nullptr;
}

// Moves the bar to edge p, with anything outside 0 to 3 treated as the bottom. The two flags are
// ignored. Windows are moved first, then the tray is laid out, then the buttons are arranged in
// the space that remains.
void Taskbar::SetPosition(int p, bool, bool) {
    if (p < 0 || p > 3) p = 0;
    // An auto-hide slide ends where it was going before the bar moves.
    EndSlide();
    // May widen the left and right rectangles, so it has to run before the width and height are
    // read from rects.
    KeepClockRoom();
    const Rect& r = rects[p];
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    // X rejects windows with a zero width or height, so sizes are held to at least 1.
    const auto u = [](int v) { return static_cast<unsigned>(v > 0 ? v : 1); };
    Rect in;
    // The inner area leaves a 4 pixel strip of the frame free on the side facing the desktop:
    // above it for the bottom bar, below for the top, right for the left bar and left for the
    // right one. That strip shows the edge lines of DrawFrame and the frame's own cursor.
    switch (p) {
        case 0:
            in = Rect{0, 4, u(w), u(h - 4)};
            gTaskButtonRect.x = 0, gTaskButtonRect.y = 2;
            break;
        case 1:
            in = Rect{0, 0, u(w), u(h - 4)};
            gTaskButtonRect.x = 0, gTaskButtonRect.y = 0;
            break;
        case 2:
            in = Rect{0, 0, u(w - 4), u(h)};
            gTaskButtonRect.x = 0, gTaskButtonRect.y = 0;
            break;
        default:
            in = Rect{4, 0, u(w - 4), u(h)};
            gTaskButtonRect.x = 4, gTaskButtonRect.y = 0;
            break;
    }
    TaskbarPosition = p;
    // Must be set before the steps below, because IsHorizontal, LayoutTray and the cursor choice
    // depend on the new edge.
    position = p;
    if (gDisplay && frame) {
        XErrorTrap trap;
        if (dropMarker) {
            if (IsHorizontal())
                XResizeWindow(gDisplay, dropMarker, 1, u(static_cast<int>(rects[0].height) - 4));
            else
                XResizeWindow(gDisplay, dropMarker, u(static_cast<int>(rects[2].width)), 1);
        }
        XMoveResizeWindow(gDisplay, inner, in.x, in.y, in.width, in.height);
        XMoveResizeWindow(gDisplay, frame, r.x, r.y, u(w), u(h));
    }
    LayoutTray(false);
    ArrangeButtons(true, true, true);
    const int thickness = IsHorizontal() ? h : w;
    // Turns the thickness back into whole rows, rounding down but never below 1: 60 pixels with a
    // row height of 28 gives 2. The setting is overwritten, so the next CreateTaskbar builds with
    // this row count.
    TaskbarRows = gTaskbarRowHeight > 0 ? thickness / gTaskbarRowHeight : 1;
    if (TaskbarRows < 1) TaskbarRows = 1;
    UpdateFrameCursor(false);
}

// Divides the bar's length between start button, quick launch, tray and pager, and leaves the rest
// as taskAreaLength. It relies on gTaskButtonRect having been set for the current edge by
// SetPosition.
void Taskbar::LayoutTray(bool) {
    const Rect& r = CurrentRect();
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    const Rect screen = ScreenSize();
    const int Ws = static_cast<int>(screen.width), Hs = static_cast<int>(screen.height);
    const int cell = gTaskButtonHeight + 2;
    const int buttons = gToolbarButtons.count;
    const bool startButton = gRootLumo && gRootLumo->taskbarButton;
    const int S = startButton ? gRootLumo->taskbarButton->preferredWidth : 0;
    // The indicators, and the clock beside them when they fit one line.
    const int c = clockWidth ? clockWidth + gIndicatorGap : 0;
    if (gIndicators.count == 0) trayHeight = gTaskButtonHeight;
    indicatorsWidth = 0;
    trayInOneLine = LayoutIndicators(&indicatorsWidth);
    // The clock widens the tray only when it shares the indicators' line. With indicators of 40
    // and c of 62 that gives 40 + 6 + 62 = 108; on separate lines it gives 46, and the next line
    // raises it to 62 + 6 = 68 so the clock fits.
    trayWidth = indicatorsWidth + 2 * kTrayMargin + (trayInOneLine ? c : 0);
    if (c > trayWidth) trayWidth = c + 2 * kTrayMargin;
    if (trayHeight < 1) trayHeight = gTaskButtonHeight;
    int trayX = 0, trayY = 0;
    if (IsHorizontal()) {
        quickHeight = h - 4;
        quickRows = cell > 0 ? (h - 4) / cell : 1;
        if (quickRows < 1) quickRows = 1;
        // Rounds up so a part-filled column still counts: 5 buttons in 2 rows need (5 + 1) / 2 = 3
        // columns.
        quickColumns = (buttons + quickRows - 1) / quickRows;
        quickWidth = buttons ? quickColumns * cell : 3;
        // The tray's own size is saved in both branches before a vertical bar stretches trayWidth
        // to its full width.
        naturalTrayWidth = trayWidth, naturalTrayHeight = trayHeight;
        trayX = w - trayWidth - 2;
        trayY = position == 1 ? 2 : 0;
        // What the fixed parts leave over, held at zero on a crowded bar. On a 1920 wide screen
        // with S 80, quick launch 60, tray 150 and no pager it is 1920 - 311 = 1609.
        int len = Ws - (S + quickWidth + trayWidth + 21 + (pagerWindow ? pagerWidth + 2 : 0));
        taskAreaLength = len > 0 ? len : 0;
    } else {
        // The vertical case swaps the roles: the width fixes the number of columns, and the button
        // count then decides the rows and the height.
        quickWidth = w - 4;
        quickColumns = cell > 0 ? (w - 4) / cell : 1;
        if (quickColumns < 1) quickColumns = 1;
        quickRows = (buttons + quickColumns - 1) / quickColumns;
        quickHeight = quickRows * cell;
        naturalTrayWidth = trayWidth, naturalTrayHeight = trayHeight;
        // A tray wider than the bar keeps its width and is clipped on the right; otherwise it is
        // stretched across the bar. Either way it sits at the bottom end.
        if (w < trayWidth) {
            trayX = 0;
            trayY = h - trayHeight > 0 ? h - trayHeight : 0;
        } else {
            trayWidth = w > 1 ? w : 1;
            trayY = h - trayHeight;
        }
        const int top = startButton ? gTaskButtonRect.y + gTaskButtonHeight : 0;
        // The same remainder along the height, counted from below the start button when there is
        // one.
        int len = Hs - (top + quickHeight + trayHeight + 12 + (pagerWindow ? pagerHeight + 2 : 0));
        taskAreaLength = len > 0 ? len : 0;
    }
    PlacePagerWindow(trayX, trayY,
                     IsHorizontal()
                         ? S + quickWidth
                         : (startButton ? gTaskButtonRect.y + gTaskButtonHeight : 0) + quickHeight);
    if (gDisplay && tray) {
        XErrorTrap trap;
        XMoveResizeWindow(gDisplay, tray, trayX, trayY,
                          static_cast<unsigned>(trayWidth > 0 ? trayWidth : 1),
                          static_cast<unsigned>(trayHeight > 0 ? trayHeight : 1));
        ReleaseImage(&trayBackground);
        // The background is made from the tray's new position, so it has to follow the move.
        // Indicators receive it before the tray is cleared and redrawn.
        trayBackground = MakeTrayBackground(this, trayX, trayY);
        if (trayBackground) trayBackground->SetBackground(tray);
        UpdateAllIndicatorBackgrounds(trayBackground, false);
        // Setting a window's background does not repaint it; the clear makes the new one visible,
        // and DrawTray then paints on top.
        XClearWindow(gDisplay, tray);
        DrawTray(false);
    }
    DrawClock();
    UpdateWorkArea(false);
}

// Gives the screen minus the bar at full thickness, even while the bar is hidden; ReservedArea
// picks between this and the auto-hide version. Without a bar the whole screen is returned, and an
// invalid position yields an empty rectangle.
void Taskbar::GetWorkArea(Rect* out) const {
    if (!out) return;
    const Rect screen = ScreenSize();
    if (!UseTaskbar) {
        *out = screen;
        return;
    }
    if (position < 0 || position > 3) {
        AssertFailed("taskbar", 0);
        *out = Rect{};
        return;
    }
    const Rect& r = CurrentRect();
    const int t = static_cast<int>(IsHorizontal() ? r.height : r.width);
    *out = TaskbarWorkArea(position, static_cast<int>(screen.width),
                           static_cast<int>(screen.height), t);
}

// A hidden bar still takes 2 pixels at its edge, the same figure ReservedArea uses for the struts.
void Taskbar::GetAutoHideWorkArea(Rect* out) const {
    if (!out) return;
    const Rect screen = ScreenSize();
    if (position < 0 || position > 3) {
        AssertFailed("taskbar", 0);
        *out = Rect{};
        return;
    }
    *out = TaskbarWorkArea(position, static_cast<int>(screen.width),
                           static_cast<int>(screen.height), 2);
}

// Publishes the tray orientation and the reserved edge space, and fills area. When the bar is not
// kept on top it returns false and leaves area untouched.
bool Taskbar::ReservedArea(Rect* area) {
    // The tray's orientation follows the bar's edge.
    if (tray) {
        long orientation = (position == 0 || position == 1) ? 0 : 1;
        SetCardinalsIfChanged(tray, XA_NET_SYSTEM_TRAY_ORIENTATION, &orientation, 1);
    }
    if (!OnTopTaskbar) return false;
    if (hidden)
        GetAutoHideWorkArea(area);
    else
        GetWorkArea(area);
    if (frame) {
        // One array serves both properties: the first four entries are the left, right, top and
        // bottom widths, and the rest are start and end pairs in that order. A shown bottom bar 30
        // high and 1920 wide sets entry 3 to 30 and entry 11 to 1920, with its start left at 0.
        long strut[12] = {};
        const Rect& r = CurrentRect();
        long w = hidden ? 2 : static_cast<long>(r.width);
        long h = hidden ? 2 : static_cast<long>(r.height);
        switch (position) {
            case 0:
                strut[3] = h, strut[11] = w;
                break;
            case 1:
                strut[2] = h, strut[9] = w;
                break;
            case 2:
                strut[0] = w, strut[5] = h;
                break;
            case 3:
                strut[1] = w, strut[7] = h;
                break;
        }
        SetCardinalsIfChanged(frame, XA_NET_WM_STRUT, strut, 4);
        SetCardinalsIfChanged(frame, XA_NET_WM_STRUT_PARTIAL, strut, 12);
    }
    return true;
}

bool Taskbar::IsTaskbarWindow(Window w) const {
    // The test for zero keeps an empty window id from matching a member that was never created.
    // The pager window and drop marker do not count as bar windows here.
    return w && (w == inner || w == frame || w == tray);
}

void Taskbar::DrawFrame(bool reset) {
    if (hidden || !gDisplay || !frame) return;
    XErrorTrap trap;
    if (reset) {
        XSetWindowBackground(gDisplay, frame, TaskbarColor.pixel);
        XClearWindow(gDisplay, frame);
    }
    // With a decor theme the plain edge lines are left out, though a reset has already repainted
    // the background.
    if (gDecorTheme) return;
    const Rect& r = CurrentRect();
    const int W = static_cast<int>(r.width), H = static_cast<int>(r.height);
    const XColor& gray = gPresetColors[kColorGray];
    const XColor& dark = gPresetColors[kColorDarkGray];
    auto row = [&](const XColor& c, int y) {
        XSetForeground(gDisplay, gGC, c.pixel);
        XDrawLine(gDisplay, frame, gGC, 0, y, W - 1, y);
    };
    auto column = [&](const XColor& c, int x) {
        XSetForeground(gDisplay, gGC, c.pixel);
        XDrawLine(gDisplay, frame, gGC, x, 0, x, H - 1);
    };
    // Two lines go on the side facing the desktop, inside the strip the inner area leaves free:
    // light ones for the bottom and right bars, dark ones for the top and left.
    switch (position) {
        case 0:
            row(gray, 0), row(gWhiteColor, 1);
            break;
        case 1:
            row(dark, H - 2), row(dark, H - 1);
            break;
        case 2:
            column(dark, W - 2), column(dark, W - 1);
            break;
        case 3:
            column(gray, 0), column(gWhiteColor, 1);
            break;
    }
}

void Taskbar::RedrawBackground(bool reset) {
    if (hidden || !gDisplay || !inner) return;
    XErrorTrap trap;
    if (reset) {
        XSetWindowBackground(gDisplay, inner, TaskbarColor.pixel);
        if (pagerWindow) XSetWindowBackground(gDisplay, pagerWindow, TaskbarColor.pixel);
    }
    // Clears the inner window alone; child windows such as the task buttons keep their contents.
    XClearWindow(gDisplay, inner);
}

void Taskbar::OnExpose(Window w) {
    // The inner area asks for no exposures (it shows its background only).
    if (w == frame)
        DrawFrame(false);
    else if (w == tray)
        DrawTray(false);
}

// Pass true when the bar may have just become fixed: a fixed bar gets no new cursor, so without
// the removal the old one would stay.
void Taskbar::UpdateFrameCursor(bool removeFirst) {
    if (!frame || !gDisplay) return;
    if (removeFirst) XUndefineCursor(gDisplay, frame);
    if (FixedTaskbar) return;
    XDefineCursor(gDisplay, frame, gCursors[IsHorizontal() ? 2 : 1]);
}

// Safe to repeat: once mapped, further calls only raise the bar. The frame is mapped before the
// start button and toolbar buttons, and hiding is armed after them.
void Taskbar::Map() {
    if (!UseTaskbar) return;
    if (mapped) {
        Raise();
        return;
    }
    mapped = true;
    if (gDisplay && frame) XMapWindow(gDisplay, frame);
    // The earlier value is put back afterwards, so a caller that already had the layout flag set
    // does not lose it.
    const bool wasSuppressed = gTaskbarLayoutInProgress;
    gTaskbarLayoutInProgress = true;
    Raise();
    gTaskbarLayoutInProgress = wasSuppressed;
    if (!gRootLumo)
        AssertFailed("taskbar", 378);
    else if (gRootLumo->taskbarButton)
        gRootLumo->taskbarButton->Map();
    MapToolbarButtons(this);
    if (TaskbarAutoHide) ArmHide();
    if (!hidden && gPaging) gPaging->RaiseBelts();
    UpdateWorkArea(true);
    if (inner) SetXdndAware(inner);
}

void Taskbar::Raise() {
    if (!gDisplay || !frame) return;
    Window stack[16];
    int n = 0;
    CollectOnTopWindows(stack, &n);
    // Leaves room in the 16 entries for the frame, which goes last, after the on-top windows.
    if (n > 14) n = 14;
    stack[n++] = frame;
    // Raised with a window just now: the bar stands in this order already.
    if (RestackHolds(gDisplay, stack, n)) {
        if (!hidden && gPaging) gPaging->RaiseBelts();
        UpdateWorkArea(false);
        return;
    }
    // Lifts the frame above ordinary windows first; the restack that follows settles its order
    // among the listed windows.
    if (OnTopTaskbar) {
        XErrorTrap trap;
        XRaiseWindow(gDisplay, frame);
    }
    RestackWindows(gDisplay, stack, n);
    if (!hidden && gPaging) gPaging->RaiseBelts();
    UpdateWorkArea(false);
}

// Clock width plus 10, but no more than the screen and never below 1: a clock of 60 needs 70, or
// 50 on a screen only 50 wide.
int Taskbar::LeastVerticalWidth() const {
    const int screenWidth = static_cast<int>(ScreenSize().width);
    const int least = clockWidth > 0 ? clockWidth + 10 : 1;
    return std::max(1, screenWidth > 0 ? std::min(least, screenWidth) : least);
}

// Widens the left and right rectangles that are too narrow for the clock and never shrinks one.
// The result is true only if the edge in use was changed, telling the caller that the bar needs
// placing again.
bool Taskbar::KeepClockRoom() {
    const int least = LeastVerticalWidth();
    const int screenWidth = static_cast<int>(ScreenSize().width);
    bool current = false;
    for (int p = 2; p <= 3; ++p) {
        Rect& r = rects[p];
        if (static_cast<int>(r.width) >= least) continue;
        r.width = static_cast<uint32_t>(least);
        // The right bar grows leftwards, so its outer side stays on the screen edge.
        if (p == 3) r.x = screenWidth - least;
        current = current || p == position;
    }
    return current;
}

void Taskbar::SetHeight(int h) {
    Rect& r = rects[position >= 0 && position < 4 ? position : 0];
    const Rect screen = ScreenSize();
    // The thickness reaches the server and the work area: kept within the
    // screen and at least one pixel.
    const int limit = static_cast<int>(IsHorizontal() ? screen.height : screen.width);
    int t = h < 1 ? 1 : h;
    // The screen limit comes before the clock minimum; that order cannot push the bar past the
    // screen, because LeastVerticalWidth is itself capped at the screen width.
    if (limit > 0 && t > limit) t = limit;
    // A vertical bar keeps room for the whole clock.
    if (!IsHorizontal()) t = std::max(t, LeastVerticalWidth());
    if (IsHorizontal()) {
        // Bottom and right bars are anchored at their far side, so their origin moves with the
        // thickness: 60 pixels on a 1080 high screen puts y at 1020. Top and left bars keep their
        // origin.
        if (position == 0) r.y = static_cast<int>(screen.height) - t;
        r.height = static_cast<uint32_t>(t);
    } else {
        if (position == 3) r.x = static_cast<int>(screen.width) - t;
        r.width = static_cast<uint32_t>(t);
    }
    ApplyTaskbarHeight(h);
}

// Builds a new bar and carries the existing window buttons, pager and docked indicators over to
// it. If CreateTaskbar makes no bar, nothing is moved.
void RecreateTaskbar() {
    CalcTaskbarSizes();
    InitTaskbarButtonSizes();
    CreateTaskbar();
    if (!gTaskbar) return;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
        TaskbarButton* b = n->item->taskbarButton;
        if (!b || !b->window || !gDisplay) continue;
        XErrorTrap trap;
        // The button keeps its old coordinates for the moment; SetPosition below arranges the
        // buttons in the new inner area.
        XReparentWindow(gDisplay, b->window, gTaskbar->inner, b->rect.x, b->rect.y);
        b->parent = gTaskbar->inner;
    }
    // Stays set until the indicators are docked again, while the layout flag covers only
    // SetPosition and is cleared before Map.
    gTaskbarRebuilding = true;
    gTaskbarLayoutInProgress = true;
    gTaskbar->SetPosition(TaskbarPosition, true, true);
    gTaskbarLayoutInProgress = false;
    // The embedded pager went with the old bar's pager window.
    if (UsePager && gPager && EmbeddedPager) CreatePager(false);
    gTaskbar->Map();
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
        if (n->item->taskbarButton) n->item->taskbarButton->Map();
    RedockAllIndicators();
    gTaskbarRebuilding = false;
    // Runs once more after the rebuilding flag is cleared, when the docked indicators have settled
    // and the buttons can be arranged for the finished bar.
    gTaskbar->ArrangeButtons(true, true, true);
}
