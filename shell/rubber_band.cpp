// The rubber band on the free desktop: a dashed outline from the press
// point to the pointer; the icons it touches are selected, the others not.
#include "shell/rubber_band.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "config/variables.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/modal_wait.h"
#include "core/run_function.h"
#include "core/screens.h"
#include "shell/desktop_icon.h"
#include "shell/pager.h"
#include "shell/paging_gesture.h"
#include "shell/taskbar.h"
#include "widgets/preset_colors.h"
#include "wm/desktop.h"
#include "wm/window_query.h"

namespace {

// The sizes are cast to int because an unsigned width would turn a sum with a negative x into a
// huge number. Touching edges do not count: a box at x 0 with width 10 and one at x 10 fail on 10
// < 10. A band of width 0 at x 5 still hits that first box.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + static_cast<int>(b.width) && b.x < a.x + static_cast<int>(a.width) &&
           a.y < b.y + static_cast<int>(b.height) && b.y < a.y + static_cast<int>(a.height);
}

// The band is erased by drawing the same rectangle a second time, so each call must pair with
// another on identical values. A side of 0 is drawn as 1.
void Outline(const Rect& r) {
    XDrawRectangle(gDisplay, gRoot, gXorGC, r.x, r.y, std::max(r.width, 1u),
                   std::max(r.height, 1u));
}

}  // namespace

bool SelectIconsByRubberBand(const Point& s) {
    if (!gDisplay || !gXorGC) return false;
    const time_t started = std::time(nullptr);
    bool cancelled = false;
    XSetLineAttributes(gDisplay, gXorGC, 2, LineOnOffDash, CapButt, JoinMiter);
    Rect r{s.x, s.y, 1, 1};
    Outline(r);
    bool changed = false;
    const long mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                      Button1MotionMask | ExposureMask;
    for (bool done = false; !done;) {
        XEvent ev;
        // A termination request cancels the selection.
        if (!NextModalEvent(mask, &ev)) {
            done = cancelled = true;
            break;
        }
        switch (ev.type) {
            case KeyPress: {
                KeySym k = XLookupKeysym(&ev.xkey, 0);
                // Cancelling ends the band and rules out the paging gesture below, but icons
                // selected so far stay selected.
                if (k == XK_Escape || k == XK_Delete) done = cancelled = true;
                break;
            }
            case ButtonPress:
                if (ev.xbutton.button != Button1) gEvent.DispatchEvent(&ev);
                done = true;
                break;
            case ButtonRelease:
                if (changed) gDesktop.RepositionIcons();
                if (ev.xbutton.button != Button1) gEvent.DispatchEvent(&ev);
                done = true;
                break;
            case MotionNotify: {
                // Motion events already queued for the window are drained into ev, so only the
                // latest pointer position is worked out and drawn.
                while (XCheckTypedWindowEvent(gDisplay, ev.xmotion.window, MotionNotify, &ev)) {
                }
                if (!ev.xmotion.same_screen) break;
                const int x = ev.xmotion.x_root, y = ev.xmotion.y_root;
                // The press point may be any corner of the band: a press at 100,80 with the
                // pointer at 60,120 gives x 60, y 80 and a size of 40 by 40.
                Rect next{std::min(s.x, x), std::min(s.y, y),
                          static_cast<uint32_t>(std::abs(x - s.x)),
                          static_cast<uint32_t>(std::abs(y - s.y))};
                if (UseTaskbar && gTaskbar)
                    next = ClipBandToTaskbar(next, gTaskbar->position, gTaskbar->CurrentRect(),
                                             gWorkArea);
                // The old outline goes before any icon changes, since drawing it again over
                // repainted pixels would leave traces instead of erasing it.
                Outline(r);
                for (ListNode<Icon>* n = gDesktop.icons.head; n; n = n->next) {
                    Icon* i = n->item;
                    if (!i) continue;
                    if (Overlaps(next, i->box)) {
                        // Only a real change of state calls Select or Unselect. Once set, changed
                        // stays true, even when a later motion puts the icon back as it was.
                        if (!i->IsSelected()) {
                            i->Select();
                            changed = true;
                        }
                    } else if (i->IsSelected()) {
                        i->Unselect(true);
                        changed = true;
                    }
                }
                // r must stay the rectangle that is on the screen, as the next motion and the end
                // of the function erase by it.
                r = next;
                Outline(r);
                break;
            }
            case Expose:
                gEvent.DispatchEvent(&ev);
                break;
            default:
                break;
        }
    }
    SetRootCursor(kArrowCursor);
    // Every way out of the loop passes here, so the last outline is erased after a cancel too.
    Outline(r);
    XFlush(gDisplay);
    // A quick stroke that touched no icon may be a paging gesture. The time is in whole seconds,
    // so a stroke of slightly under three seconds can still pass.
    if (UsePager && gPager && !changed && !cancelled && gSelectedIcons.count == 0 &&
        std::time(nullptr) - started <= 2) {
        const uint32_t f = PagingGestureFunction(r, s, static_cast<uint32_t>(PagingGestureMinWidth),
                                                 static_cast<uint32_t>(PagingGestureMaxHeight));
        if (f) RunFunction(f);
    }
    return changed;
}
