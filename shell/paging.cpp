#include "shell/paging.h"

#include <X11/Xlib.h>
#include <signal.h>

#include <cstdint>
#include <unordered_set>

#include "config/variables.h"
#include "core/callback.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/list.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/server_sync.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "services/sound.h"
#include "shell/desktop_folders.h"
#include "shell/icon.h"
#include "shell/menu.h"
#include "shell/page_change.h"
#include "shell/pager.h"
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

Paging::~Paging() {
    if (gTimer) gTimer->CancelBoundTo(this);
    DestroyBelts();
}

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
        case kLeftward:
            t.x -= w;
            break;
        case kRightward:
            t.x += w;
            break;
        case kUpward:
            t.y -= h;
            break;
        default:
            t.y += h;
            break;
    }
    const Point first = FirstOrigin(), last = LastOrigin();
    const bool inside = t.x >= first.x && t.x <= last.x && t.y >= first.y && t.y <= last.y;
    if (wrapped) *wrapped = !inside;
    if (inside) return t;
    // Reading order: off one end of a row or column onto the next one, and
    // off the last one back to the line of page (0, 0).
    if (t.x < first.x) {
        t.x = last.x;
        if (t.y - h < first.y)
            t.y = last.y;
        else
            t.y -= h;
    } else if (t.x > last.x) {
        t.x = 0;
        if (t.y + h > last.y)
            t.y = 0;
        else
            t.y += h;
    } else if (t.y < first.y) {
        t.y = last.y;
        if (t.x - w < first.x)
            t.x = last.x;
        else
            t.x -= w;
    } else {
        t.y = 0;
        if (t.x + w > last.x)
            t.x = 0;
        else
            t.x += w;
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

// The client's synthetic ConfigureNotify with its new place on the screen
// at origin o. A page switch keeps the desktop place, the page and the
// frame extents, so nothing else of Lumo::SendConfigureNotify is needed.
void SendSyntheticConfigure(Lumo* l, const Point& o) {
    if (!gDisplay || !l->client || l->clientLost) return;
    uint32_t top, bottom, left, right, title, edge;
    l->GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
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

bool Managed(const Lumo* l) { return l && l != gRootLumo; }

void MoveFrame(Lumo* l, const Point& at) {
    if (l->frame && gDisplay)
        XMoveWindow(gDisplay, l->frame, l->frameRect.x - at.x, l->frameRect.y - at.y);
}

}  // namespace

void Paging::StickyFollow(const Point& from, const Point& to) {
    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
        Lumo* l = n->item;
        if (!Managed(l) || !l->HasFlag(WF_STICKY)) continue;
        l->frameRect.x = l->frameRect.x - from.x + to.x;
        l->frameRect.y = l->frameRect.y - from.y + to.y;
    }
}

void Paging::ShowFramesAt(const Point& at, const Point& to) {
    XErrorTrap trap;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
        Lumo* l = n->item;
        if (!Managed(l)) continue;
        if (!l->HasFlag(WF_STICKY)) {
            MoveFrame(l, at);
        } else if (UsePager && gPager && l->miniature) {
            // The miniature shows the desktop place at this step.
            Point pp;
            gPager->RealToPagerPoint(
                &pp, Point{l->frameRect.x - to.x + at.x, l->frameRect.y - to.y + at.y});
            l->miniature->Move(pp);
        }
    }
    if (gDisplay) XFlush(gDisplay);
}

// The last step: what leaves the screen first (list 0), then what comes
// on (list 1), then the frames of the other pages (list 2) and the
// clients' synthetic configure notifications. Sticky windows' miniatures
// take their places as the lists are made.
void Paging::SortLastStep(const Point& from, const Point& to, int steps,
                          std::vector<Lumo*> lists[3]) {
    const Point shown =
        steps > 1 ? Point{to.x - (to.x - from.x) / steps, to.y - (to.y - from.y) / steps} : from;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
        Lumo* l = n->item;
        if (!Managed(l)) continue;
        if (l->HasFlag(WF_STICKY)) {
            if (UsePager && gPager && l->miniature) {
                Point pp;
                gPager->RealToPagerPoint(&pp, Point{l->frameRect.x, l->frameRect.y});
                l->miniature->Move(pp);
            }
            continue;
        }
        const bool leaving = OnScreenAt(l->frameRect, shown);
        const bool coming = !leaving && OnScreenAt(l->frameRect, to);
        lists[leaving ? 0 : coming ? 1 : 2].push_back(l);
    }
}

namespace {

// Moves the frames of the list to their places at origin `to`; a window
// unmanaged meanwhile is passed over (one managed meanwhile was placed at
// the new origin already).
void MoveListed(const std::vector<Lumo*>& list, const Point& to) {
    std::unordered_set<const Lumo*> managed;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) managed.insert(n->item);
    XErrorTrap trap;
    for (Lumo* l : list)
        if (managed.count(l) && Managed(l) && !l->HasFlag(WF_STICKY)) MoveFrame(l, to);
}

void SendSyntheticConfigures(const Point& to) {
    XErrorTrap trap;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
        Lumo* l = n->item;
        if (Managed(l) && !l->HasFlag(WF_STICKY)) SendSyntheticConfigure(l, to);
    }
}

}  // namespace

// At once, without steps: the frames follow an origin already set.
void Paging::MoveFrames(const Point& old, const Point& target) {
    StickyFollow(old, target);
    std::vector<Lumo*> lists[3];
    SortLastStep(old, target, 1, lists);
    for (const auto& list : lists) {
        MoveListed(list, target);
        if (gDisplay) XFlush(gDisplay);
    }
    SendSyntheticConfigures(target);
    if (gDisplay) XFlush(gDisplay);
}

void Paging::SwitchStep() {
    Switch& s = switching;
    if (!s.running || s.pass >= 0) return;
    ++s.step;
    if (s.step < s.steps) {
        const Point at{
            static_cast<int>(s.from.x + static_cast<int64_t>(s.to.x - s.from.x) * s.step / s.steps),
            static_cast<int>(s.from.y +
                             static_cast<int64_t>(s.to.y - s.from.y) * s.step / s.steps)};
        ShowFramesAt(at, s.to);
        if (gTimer) {
            gTimer->SetTimeout(10, new Callback<Paging>(this, &Paging::SwitchStep));
            return;
        }
    }
    s.pass = 0;
    NextPassAfterServer();
}

// Each pass of the last step goes out once the server has taken what came
// before: between them it serves the other clients (a pager reads the new
// page before the frames of three pages have moved).
void Paging::NextPassAfterServer() {
    const uint32_t generation = switching.generation;
    AfterServerCatchesUp([this, generation] {
        if (gPaging != this || !switching.running || switching.generation != generation) return;
        RunPass();
        if (switching.running) NextPassAfterServer();
    });
}

void Paging::RunPass() {
    Switch& s = switching;
    if (s.pass == 0) SortLastStep(s.from, s.to, s.steps, s.lists);
    MoveListed(s.lists[s.pass++], s.to);
    if (gDisplay) XFlush(gDisplay);
    if (s.pass < 3) return;
    SendSyntheticConfigures(s.to);
    if (gDisplay) XFlush(gDisplay);
    s.running = false;
    for (auto& list : s.lists) list.clear();
    AfterSwitch(s.oldPage, s.newPage, s.hideTaskbar);
}

void Paging::FinishSwitch() {
    Switch& s = switching;
    if (!s.running) return;
    if (gTimer) gTimer->ResetTimeout(new Callback<Paging>(this, &Paging::SwitchStep));
    // The passes still waiting for the server go out now; their late
    // turns find another generation and do nothing.
    ++s.generation;
    if (s.pass < 0) s.pass = 0;
    while (s.running) RunPass();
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
    // A switch still stepping ends first: `old` is where it led.
    FinishSwitch();
    UpdateBelts();
    const int newPage = PageNumberAt(nullptr);
    const int oldPage = PageNumberAt(&old);
    if (oldPage == newPage) {
        // A part-page step that stays nearest to the same page: the frames
        // still follow the origin, so that what they show stays true.
        if (origin != old) MoveFrames(old, origin);
        return;
    }
    SignalRememberedChild(&gOsdPid, SIGKILL, true);
    // Pagers and clients learn of the switch with its first requests, not
    // after every frame of three pages has moved.
    SetCurrentDesktopProperty(newPage);
    if (gDisplay) XFlush(gDisplay);
    StickyFollow(old, origin);
    // No step at all would switch the page without moving a window.
    Switch& s = switching;
    s.running = true;
    s.from = old;
    s.to = origin;
    s.steps = PagingSpeed < 1 ? 1 : PagingSpeed;
    s.step = 0;
    s.pass = -1;
    for (auto& list : s.lists) list.clear();
    ++s.generation;
    s.oldPage = oldPage;
    s.newPage = newPage;
    s.hideTaskbar = hideTaskbar;
    SwitchStep();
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
    if (gPaging) gPaging->FinishSwitch();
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
    FinishSwitch();
    Point target = IsOff() ? Point{} : PageOrigin(page);
    if (!IsOff()) {
        const Point first = FirstOrigin();
        target.x += first.x;
        target.y += first.y;
    }
    origin = target;
    UpdateBelts();
    if (origin != shown) MoveFrames(shown, origin);
    if (UsePager && gPager) gPager->UpdateVisibleArea();
    SetCurrentDesktopProperty(PageNumberAt(nullptr));
    MarkToolbarPageButtons(PageNumberAt(nullptr));
}
