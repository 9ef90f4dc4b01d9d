// Moving a window to another page of the grid, or onto every page.
#include "wm/page_moves.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "config/variables.h"
#include "core/callback.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/server_sync.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "wm/ewmh_state.h"
#include "wm/lumo.h"
#include "wm/own_page.h"
#include "wm/placement.h"
#include "wm/stacking_effects.h"
#include "wm/window_observer.h"

namespace {

// A frame that still shows where it was when its window was sent to
// `target` (the record's place then), while the page grid stood at
// `origin`.
struct WaitingMove {
    Lumo* lumo = nullptr;
    Rect source;
    Rect target;
    Point origin;
};

std::vector<WaitingMove> gWaiting;  // in the order the moves were asked
bool gSliceDue = false;             // a timer or the server's catch-up runs the next slice
// Frames per slice. Each move costs the server the exposures it causes and
// the redraws that follow them; a few per slice keep what another client
// waits behind within a frame.
constexpr size_t kSlice = 4;

// The frame goes where its record says; it glides there when nothing else
// placed it meanwhile.
void MoveFrame(const WaitingMove& m) {
    Lumo* l = m.lumo;
    PageGrid* grid = CurrentPageGrid();
    if (!grid || !l->frame) return;
    if (ArrangeWindowSpeed > 0 && l->mapped && l->frameRect == m.target && grid->origin == m.origin)
        l->AnimateMoveResize(l->frame, true, 9, ArrangeWindowSpeed, m.target, m.source);
    // A running move puts the frame at its target when its steps end.
    if (!FrameEffectRuns(l->frame)) {
        XErrorTrap trap;
        XMoveWindow(gDisplay, l->frame, l->frameRect.x - grid->origin.x,
                    l->frameRect.y - grid->origin.y);
    }
    l->SendConfigureNotify();
    NotifyWindowMoved(l, l->frameRect, false);
}

void RunSlice();

void SliceAfterServer() { RunSlice(); }

void RunSlice() {
    gSliceDue = false;
    if (gWaiting.empty() || !gDisplay) {
        gWaiting.clear();
        return;
    }
    const size_t n = std::min(kSlice, gWaiting.size());
    // Taken off the list first: what a move notifies may ask for more moves.
    std::vector<WaitingMove> slice(gWaiting.begin(), gWaiting.begin() + static_cast<long>(n));
    gWaiting.erase(gWaiting.begin(), gWaiting.begin() + static_cast<long>(n));
    for (const WaitingMove& m : slice) MoveFrame(m);
    // The next slice, also of moves asked meanwhile, waits until the server
    // has done this one.
    gSliceDue = true;
    AfterServerCatchesUp(SliceAfterServer);
}

// Queues the frame's move; the first slice goes out from a timer, once the
// request that asked for it has been handled.
void Wait(Lumo* l, const Rect& source, const Rect& target) {
    auto it = std::find_if(gWaiting.begin(), gWaiting.end(),
                           [l](const WaitingMove& m) { return m.lumo == l; });
    if (it != gWaiting.end()) {
        // Sent on again before it moved: it leaves from where it shows.
        it->target = target;
        return;
    }
    gWaiting.push_back(WaitingMove{l, source, target, ShownPageOrigin()});
    if (gSliceDue) return;
    gSliceDue = true;
    if (gTimer)
        gTimer->SetTimeout(0, new GlobalCallback(RunSlice));
    else
        RunSlice();
}

// Where the frame shows now, on the page shown.
Rect ShownPlace(const Lumo* l) {
    for (const WaitingMove& m : gWaiting)
        if (m.lumo == l) return m.source;
    Rect r;
    if (l->frame && EffectPlace(l->frame, &r)) return r;
    const Point o = ShownPageOrigin();
    return Rect{l->frameRect.x - o.x, l->frameRect.y - o.y, l->frameRect.width,
                l->frameRect.height};
}

}  // namespace

void DropPageMove(const Lumo* l) {
    std::erase_if(gWaiting, [l](const WaitingMove& m) { return m.lumo == l; });
}

bool Lumo::MoveToPage(int64_t newPage) {
    if (!CurrentPageGrid() || this == gRootLumo) return false;
    if (newPage < 0) {
        if (!HasFlag(WF_STICKY)) {
            BringOntoVisiblePage(this);
            SetFlags(WF_STICKY);
            SetFrameRect(frameRect, false, true);
            AddNetWmState(this, 0x2);
        }
    } else {
        // A page given: the window leaves every other page.
        if (HasFlag(WF_STICKY)) {
            ResetFlags(WF_STICKY);
            RemoveNetWmState(this, 0x2);
        }
        // A minimised window keeps its place; a window still being managed
        // (not mapped yet) goes to its page before it shows.
        if (GetPageAtPoint(frameRect) == newPage || (!mapped && (state & WS_MINIMIZED))) {
            SetWmDesktop(this, newPage);
            return true;
        }
        // The page's origin counts from the top-left page; frames count from
        // page (0, 0).
        const int page = newPage < CurrentPageGrid()->PageCount()
                             ? static_cast<int>(newPage)
                             : CurrentPageGrid()->PageCount() - 1;
        const Point o = CurrentPageGrid()->PageOrigin(page);
        const Point first = CurrentPageGrid()->FirstOrigin();
        Rect target = frameRect;
        target.x = gWorkArea.x + o.x + first.x;
        target.y = gWorkArea.y + o.y + first.y;
        if (mapped && gDisplay && frame) {
            // The record, the page and the task buttons now; the frame, the
            // client's configure and the miniature with a later slice.
            const Rect source = ShownPlace(this);
            SetFrameRect(target, true, true);
            SetWmDesktop(this, newPage);
            NotifyWindowChanged(this, WindowChange::Page);
            Wait(this, source, target);
            return true;
        }
        if (gDisplay && frame && !FrameEffectRuns(frame)) {
            XErrorTrap trap;
            XMoveWindow(gDisplay, frame, target.x - CurrentPageGrid()->origin.x,
                        target.y - CurrentPageGrid()->origin.y);
        }
        SetFrameRect(target, false, true);
        NotifyWindowMoved(this, target, false);
    }
    SetWmDesktop(this, newPage < 0 ? kAllPages : newPage);
    return true;
}
