/*
 * Runs callbacks once the server has processed the requests sent before them. Each
 * AfterServerCatchesUp call queues its callback and changes a property on a hidden marker window;
 * the server handles requests in order, so the resulting PropertyNotify shows that the earlier
 * ones are done. Events and callbacks pair up first in, first out.
 */
#include "core/server_sync.h"

#include <X11/Xatom.h>

#include <deque>
#include <utility>

#include "core/globals.h"

namespace {

Window gMarker = 0;
Atom gMarkerAtom = None;
std::deque<std::function<void()>> gWaiting;

bool EnsureMarker() {
    if (gMarker) return true;
    if (!gDisplay || !gRoot) return false;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = PropertyChangeMask;
    gMarker = XCreateWindow(gDisplay, gRoot, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                            CWOverrideRedirect | CWEventMask, &a);
    gMarkerAtom = XInternAtom(gDisplay, "_DAROD_SERVER_SYNC", False);
    return gMarker && gMarkerAtom != None;
}

}  // namespace

void AfterServerCatchesUp(std::function<void()> then) {
    if (!then) return;
    if (!EnsureMarker()) {
        // With no marker there is no event to wait for, so the work runs at once.
        then();
        return;
    }
    gWaiting.push_back(std::move(then));
    const unsigned char none = 0;
    // Even an empty replacement raises a PropertyNotify.
    XChangeProperty(gDisplay, gMarker, gMarkerAtom, XA_CARDINAL, 8, PropModeReplace, &none, 0);
    XFlush(gDisplay);
}

bool TakeServerSyncEvent(const XPropertyEvent* ev) {
    if (!ev || !gMarker || ev->window != gMarker) return false;
    if (gWaiting.empty()) return true;
    std::function<void()> then = std::move(gWaiting.front());
    // Removed before it runs, so the callback may queue further work.
    gWaiting.pop_front();
    then();
    return true;
}

void RunCaughtUpWork() {
    if (!gMarker || !gDisplay) return;
    XEvent ev;
    while (XCheckTypedWindowEvent(gDisplay, gMarker, PropertyNotify, &ev))
        TakeServerSyncEvent(&ev.xproperty);
}
