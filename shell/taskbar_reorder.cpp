// Reordering the task buttons by dragging one: the drop target beside
// which the dragged window's entry moves in the window list.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/x_error_trap.h"
#include "shell/item_drag.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/lumo_flags.h"

namespace {

// The test on x also leaves out buttons that the layout parked at -1 or pushed far off a thin bar.
bool HasVisibleButton(const Lumo* l) {
    return l->taskbarButton && l->taskbarButton->mapped && l->taskbarButton->rect.x >= 0;
}

ListNode<Lumo>* NodeOf(List<Lumo>& list, const Lumo* l) {
    for (ListNode<Lumo>* n = list.head; n; n = n->next)
        if (n->item == l) return n;
    return nullptr;
}

}  // namespace

// A negative side puts the item before the target, a positive one after it: in A, B, C, moving C
// to side -1 of A gives C, A, B. False means the order was not touched.
bool MoveEntryBeside(List<Lumo>& list, Lumo* item, Lumo* target, int side) {
    if (!item || !target || item == target || side == 0) return false;
    ListNode<Lumo>* at = NodeOf(list, target);
    ListNode<Lumo>* own = NodeOf(list, item);
    // Both entries are looked up before anything is unlinked, so a missing one leaves the list
    // whole.
    if (!at || !own) return false;
    list.Unlink(own);
    at = NodeOf(list, target);
    if (side < 0) {
        auto* n = new ListNode<Lumo>{item, at->prev, at};
        // Without a neighbour on that side the new node becomes the end of the list, so head, or
        // tail in the other branch, has to follow.
        if (at->prev)
            at->prev->next = n;
        else
            list.head = n;
        at->prev = n;
    } else {
        auto* n = new ListNode<Lumo>{item, at, at->next};
        if (at->next)
            at->next->prev = n;
        else
            list.tail = n;
        at->next = n;
    }
    ++list.count;
    return true;
}

// Tries three things: a button dropped on directly, then a button near a drop on the bar itself,
// then the ends of the button row. A null result means no place was found; a target with side 0
// means the order would stay the same.
Lumo* TaskbarButton::FindDropTarget(Window w, const Point& rootPoint, int* side) {
    *side = 0;
    if (!gTaskbar || !gDisplay) return nullptr;
    const bool horizontal = gTaskbar->IsHorizontal();
    // Half the dragged button's size, passed on as the distances for judging whether a drop
    // between buttons is near one.
    const int hw = static_cast<int>(rect.width) / 2, hh = static_cast<int>(rect.height) / 2;
    int ix = 0, iy = 0;
    Window child = 0;
    if (!XTranslateCoordinates(gDisplay, gRoot, gTaskbar->inner, rootPoint.x, rootPoint.y, &ix, &iy,
                               &child))
        return nullptr;
    const Point inInner{ix, iy};
    Lumo* target = nullptr;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item && !target; n = n->next) {
        TaskbarButton* b = n->item->taskbarButton;
        if (!b || !HasVisibleButton(n->item)) continue;
        const Rect& r = b->rect;
        if (b->window == w) {
            // The half that was hit decides: for a button at x 100 that is 80 wide, 139 gives -1
            // and 140 gives 1.
            const bool first = horizontal ? ix - r.x < static_cast<int>(r.width) / 2
                                          : iy - r.y < static_cast<int>(r.height) / 2;
            target = n->item;
            *side = first ? -1 : 1;
        } else if (w == gTaskbar->inner) {
            const int s = GetRectSideNearPoint(inInner, r, hw, hh, horizontal);
            if (s != 0) target = n->item, *side = s;
        }
    }
    // Beyond the last visible button the item goes after it, and ahead of the first one it goes
    // before it. First and last follow the window list, not a search for the outermost positions.
    if (!target) {
        Lumo* first = nullptr;
        Lumo* last = nullptr;
        for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
            if (!HasVisibleButton(n->item)) continue;
            if (!first) first = n->item;
            last = n->item;
        }
        if (!last) return nullptr;
        const Rect& lr = last->taskbarButton->rect;
        const Rect& fr = first->taskbarButton->rect;
        if (horizontal ? ix > lr.x + static_cast<int>(lr.width)
                       : iy > lr.y + static_cast<int>(lr.height))
            target = last, *side = 1;
        else if (horizontal ? ix < fr.x : iy < fr.y)
            target = first, *side = -1;
        else
            return nullptr;
    }
    // No change of order gives no side.
    ListNode<Lumo>* at = NodeOf(gDesktop.windows, target);
    // Covers a drop on the button itself and on the near side of a direct neighbour. In A, B, C,
    // dragging A to the left of B would put it back where it was.
    if (target == owner) *side = 0;
    if (at && *side == -1 && at->prev && at->prev->item == owner) *side = 0;
    if (at && *side == 1 && at->next && at->next->item == owner) *side = 0;
    return target;
}

// Reordering needs a movable bar and at least two listed windows, one of them the owner.
// Otherwise, as for the start button, the plain button handling takes the motion.
void TaskbarButton::OnMotion(XMotionEvent* ev, int pressX, int pressY) {
    const bool base = FixedTaskbar || !owner || owner == gRootLumo || !gTaskbar ||
                      gDesktop.windows.count < 2 || !NodeOf(gDesktop.windows, owner);
    if (base || !gDisplay) {
        Button::OnMotion(ev, pressX, pressY);
        return;
    }
    bool grabbed = false;
    {
        XErrorTrap trap;
        // The server reports an error if the window is not viewable at this moment, hence the
        // trap.
        XSetInputFocus(gDisplay, window, RevertToParent, CurrentTime);
        // Without the grab the press's own grab still carries the drag.
        grabbed =
            GrabPointer(gDisplay, gRoot, True, ButtonReleaseMask | Button1MotionMask, GrabModeAsync,
                        GrabModeAsync, gTaskbar->inner, None, CurrentTime) == GrabSuccess;
    }
    Window dropWindow = 0;
    Point dropPoint{};
    const Window own[] = {gTaskbar->inner, gTaskbar->frame};
    const bool dropped = DragItemLoop(window, icon, nullptr, Point{pressX, pressY}, own, 2,
                                      &dropWindow, nullptr, &dropPoint);
    bool changed = false;
    if (dropped && dropWindow) {
        int side = 0;
        Lumo* target = FindDropTarget(dropWindow, dropPoint, &side);
        // Only a real move in the list sets changed, so a drop without effect causes no new
        // layout.
        if (target && side != 0) changed = MoveEntryBeside(gDesktop.windows, owner, target, side);
    }
    if (grabbed) UngrabPointer(gDisplay, CurrentTime);
    pressed = 0;
    Activate();
    // The list alone changed so far; this moves the buttons to their new cells. The bar is tested
    // again because Activate ran in between.
    if (changed && gTaskbar) gTaskbar->ArrangeButtons(true, false, false);
    Button::OnMotion(ev, pressX, pressY);
}
