#include "shell/paging.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <time.h>

#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/list.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "services/sound.h"
#include "shell/desktop_folders.h"
#include "shell/icon.h"
#include "shell/menu.h"
#include "shell/pager.h"
#include "shell/page_change.h"
#include "shell/quick_launch.h"
#include "shell/taskbar.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"

Paging* gPaging = nullptr;

namespace {
// The window code reads the grid through its record.
[[maybe_unused]] const bool kPageGridSourceSet = (
    gPageGridSource = []() -> PageGrid* { return gPaging; }, true);
}  // namespace

namespace {

int ScreenW() { return static_cast<int>(gScreenRect.width); }
int ScreenH() { return static_cast<int>(gScreenRect.height); }

void SleepMs(long ms) {
    struct timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

// (a / b) for the page column of a coordinate: offset moves the point half
// a page so that the nearest page is found; truncation toward zero.
int CellOf(int v, int offset, int size) {
    if (size < 1) return 0;
    return v >= 0 ? (v + offset) / size : (v - offset) / size;
}

}  // namespace

Paging::Paging(IntPair topLeft, IntPair gridSize) {
    topLeftPage = topLeft;
    columns = gridSize.first;
    rows = gridSize.second;
    // A grid without columns or rows is a grid of one page: paging is off
    // and one desktop is announced, never none.
    if (columns < 1) {
        LogMessage("The width of the pager must be positive (%d is an error)", columns);
        columns = rows = 1;
    }
    if (rows < 1) {
        LogMessage("The height of the pager must be positive (%d is an error)", rows);
        columns = rows = 1;
    }
    if (topLeftPage.first > 0 || static_cast<int64_t>(topLeftPage.first) + columns <= 0) {
        LogMessage("The pager must include a page (0, 0)");
        topLeftPage.first = 0;
    }
    if (topLeftPage.second > 0 || static_cast<int64_t>(topLeftPage.second) + rows <= 0) {
        LogMessage("The pager must include a page (0, 0)");
        topLeftPage.second = 0;
    }
    if (IsOff()) {
        PagingBeltSize = 0;
        return;
    }
    if (PagingBeltSize > 0 && gDisplay) CreateBelts();
}

Paging::~Paging() { DestroyBelts(); }

int Paging::PageNumber(int column, int row) const {
    if (IsOff()) return 0;
    if (column < 0) column = 0;
    if (column >= columns) column = columns - 1;
    if (row < 0) row = 0;
    if (row >= rows) row = rows - 1;
    return column + columns * row;
}

int Paging::PageNumberAt(const Point* p) const {
    if (IsOff()) return 0;
    const Point q = p ? *p : origin;
    const int w = ScreenW(), h = ScreenH();
    const int xOffset = (!p || q.x == origin.x) ? w / 2 : 0;
    const int yOffset = (!p || q.y == origin.y) ? h / 2 : 0;
    return PageNumber(CellOf(q.x, xOffset, w) - topLeftPage.first,
                      CellOf(q.y, yOffset, h) - topLeftPage.second);
}

Point Paging::PageOrigin(int n) const {
    if (IsOff() || n < 0) return Point{};
    const int w = ScreenW(), h = ScreenH();
    if (n < columns) return Point{n * w, 0};
    if (n < columns * rows) return Point{(n % columns) * w, (n / columns) * h};
    return Point{(columns - 1) * w, (rows - 1) * h};
}

Point Paging::FirstOrigin() const {
    return Point{ScreenW() * topLeftPage.first, ScreenH() * topLeftPage.second};
}

Point Paging::LastOrigin() const {
    return Point{ScreenW() * (topLeftPage.first + columns - 1),
                 ScreenH() * (topLeftPage.second + rows - 1)};
}

Point Paging::DirectionTarget(int direction, bool* wrapped) const {
    const int w = ScreenW(), h = ScreenH();
    Point t = origin;
    switch (direction) {
        case kLeftward: t.x -= w; break;
        case kRightward: t.x += w; break;
        case kUpward: t.y -= h; break;
        default: t.y += h; break;
    }
    const Point first = FirstOrigin(), last = LastOrigin();
    const bool inside = t.x >= first.x && t.x <= last.x && t.y >= first.y && t.y <= last.y;
    if (wrapped) *wrapped = !inside;
    if (inside) return t;
    // Reading order: off one end of a row or column onto the next one, and
    // off the last one back to the line of page (0, 0).
    if (t.x < first.x) {
        t.x = last.x;
        if (t.y - h < first.y) t.y = last.y; else t.y -= h;
    } else if (t.x > last.x) {
        t.x = 0;
        if (t.y + h > last.y) t.y = 0; else t.y += h;
    } else if (t.y < first.y) {
        t.y = last.y;
        if (t.x - w < first.x) t.x = last.x; else t.x -= w;
    } else {
        t.y = 0;
        if (t.x + w > last.x) t.x = 0; else t.x += w;
    }
    return t;
}

namespace {

// Whether a desktop rectangle shows on the screen at that origin.
bool OnScreenAt(const Rect& r, const Point& o) {
    const int w = ScreenW(), h = ScreenH();
    return r.x < o.x + w && r.y < o.y + h && r.x + static_cast<int>(r.width) > o.x &&
           r.y + static_cast<int>(r.height) > o.y;
}

// The client's synthetic ConfigureNotify with its new place on the screen.
// A page switch keeps the desktop place, the page and the frame extents,
// so nothing else of Lumo::SendConfigureNotify is needed.
void SendSyntheticConfigure(Lumo* l) {
    if (!gDisplay || !l->client || l->clientLost) return;
    uint32_t top, bottom, left, right, title, edge;
    l->GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const Point o = gPaging ? gPaging->origin : Point{};
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = l->client;
    e.xconfigure.window = l->client;
    e.xconfigure.x = l->frameRect.x + static_cast<int>(left) - o.x;
    e.xconfigure.y = l->frameRect.y + static_cast<int>(top + title + edge) - o.y;
    e.xconfigure.width = static_cast<int>(l->clientRect.width);
    e.xconfigure.height = static_cast<int>(l->clientRect.height);
    e.xconfigure.border_width = l->origBorderWidth;
    e.xconfigure.above = None;
    e.xconfigure.override_redirect = False;
    XSendEvent(gDisplay, l->client, False, StructureNotifyMask, &e);
}

}  // namespace

// By value: callers pass the origin itself, which the steps change.
void Paging::MoveFrames(const Point old, const Point target, int steps) {
    // No step at all would switch the page without moving a window.
    if (steps < 1) steps = 1;
    XErrorTrap trap;
    auto moveSticky = [&](Lumo* l, bool last) {
        // Holds its place on the screen; its desktop place follows.
        Rect r = l->frameRect;
        r.x = l->frameRect.x - old.x + origin.x;
        r.y = l->frameRect.y - old.y + origin.y;
        if (last) l->frameRect = r;
        if (UsePager && gPager && l->miniature) {
            Point pp;
            gPager->RealToPagerPoint(&pp, Point{r.x, r.y});
            l->miniature->Move(pp);
        }
    };
    auto moveFrame = [&](Lumo* l) {
        if (l->frame && gDisplay)
            XMoveWindow(gDisplay, l->frame, l->frameRect.x - origin.x, l->frameRect.y - origin.y);
    };
    for (int i = 1; i <= steps; ++i) {
        const bool last = i == steps;
        origin.x = static_cast<int>(old.x + static_cast<int64_t>(target.x - old.x) * i / steps);
        origin.y = static_cast<int>(old.y + static_cast<int64_t>(target.y - old.y) * i / steps);
        if (last) origin = target;
        if (!last) {
            for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
                Lumo* l = n->item;
                if (!l || l == gRootLumo) continue;
                if (l->HasFlag(WF_STICKY))
                    moveSticky(l, false);
                else
                    moveFrame(l);
            }
            if (gDisplay) XFlush(gDisplay);
            // The pause belongs between steps: the last one shows at once.
            SleepMs(10);
            continue;
        }
        // The last step: what leaves the screen first, then what comes on,
        // and that goes out at once; then the frames of the other pages
        // and the clients' synthetic configure notifications.
        const Point shown = steps > 1 ? Point{origin.x - (target.x - old.x) / steps,
                                              origin.y - (target.y - old.y) / steps}
                                      : old;
        for (int pass = 0; pass < 3; ++pass) {
            for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
                Lumo* l = n->item;
                if (!l || l == gRootLumo) continue;
                if (l->HasFlag(WF_STICKY)) {
                    if (pass == 0) moveSticky(l, true);
                    continue;
                }
                const bool leaving = OnScreenAt(l->frameRect, shown);
                const bool coming = !leaving && OnScreenAt(l->frameRect, origin);
                const int which = leaving ? 0 : coming ? 1 : 2;
                if (which == pass) moveFrame(l);
            }
            if (pass == 1 && gDisplay) XFlush(gDisplay);
        }
        for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
            Lumo* l = n->item;
            if (l && l != gRootLumo && !l->HasFlag(WF_STICKY)) SendSyntheticConfigure(l);
        }
        if (gDisplay) XFlush(gDisplay);
    }
}

void Paging::AfterSwitch(int oldPage, int newPage, bool hideTaskbar) {
    if (UsePager && gPager) gPager->UpdateVisibleArea();
    SwitchDesktopFolder(newPage, oldPage);
    if (hideTaskbar && UseTaskbar && TaskbarAutoHide && gTaskbar) gTaskbar->Hide();
    if (TaskbarButtonInScr && gTaskbar) gTaskbar->ArrangeButtons(true, false, false);
    AfterPageChange(newPage);
    ShowPageOsd(newPage);
}

void Paging::SwitchTo(const Point& old, bool hideTaskbar) {
    if (IsOff() || origin == old) return;
    UpdateBelts();
    const int newPage = PageNumberAt(nullptr);
    const int oldPage = PageNumberAt(&old);
    if (oldPage == newPage) {
        // A part-page step that stays nearest to the same page: the frames
        // still follow the origin, so that what they show stays true.
        if (origin != old) MoveFrames(old, origin, 1);
        return;
    }
    SignalRememberedChild(&gOsdPid, SIGKILL, true);
    // Pagers and clients learn of the switch with its first requests, not
    // after every frame of three pages has moved.
    SetCurrentDesktopProperty(newPage);
    if (gDisplay) XFlush(gDisplay);
    MoveFrames(old, origin, PagingSpeed);
    AfterSwitch(oldPage, newPage, hideTaskbar);
}

void Paging::MoveTo(const Point& target, bool hideTaskbar) {
    const Point old = origin;
    origin = target;
    SwitchTo(old, hideTaskbar);
    if (origin != old) PlaySound(PagingSound, false);
}

void Paging::GotoPage(int n) {
    if (IsOff()) return;
    Point target = PageOrigin(n);
    const Point first = FirstOrigin();
    target.x += first.x;
    target.y += first.y;
    MoveTo(target, true);
}

void Paging::PageByDirection(int direction) {
    if (IsOff() || IsAnyMenuMapped()) return;
    const Point old = origin;
    bool wrapped = false;
    const Point target = DirectionTarget(direction, &wrapped);
    if (!wrapped) {
        origin = target;
        SwitchTo(old, true);
        gDesktop.FocusUnderPointer(true);
        return;
    }
    origin = target;
    const int n = PageNumberAt(nullptr);
    origin = old;
    GotoPage(n);
}

void RebuildPaging(IntPair topLeft, IntPair gridSize) {
    const int page = gPaging ? gPaging->PageNumberAt(nullptr) : 0;
    const Point shown = gPaging ? gPaging->origin : Point{};
    delete gPaging;
    gPaging = new Paging(topLeft, gridSize);
    WriteDesktopGridProperties();
    int target = page;
    if (target >= gPaging->PageCount()) target = gPaging->PageCount() - 1;
    gPaging->ShowAtOnce(shown, target);
}

void Paging::ShowAtOnce(const Point& shown, int page) {
    Point target = IsOff() ? Point{} : PageOrigin(page);
    if (!IsOff()) {
        const Point first = FirstOrigin();
        target.x += first.x;
        target.y += first.y;
    }
    origin = target;
    UpdateBelts();
    if (origin != shown) MoveFrames(shown, origin, 1);
    if (UsePager && gPager) gPager->UpdateVisibleArea();
    SetCurrentDesktopProperty(PageNumberAt(nullptr));
    MarkToolbarPageButtons(PageNumberAt(nullptr));
}
