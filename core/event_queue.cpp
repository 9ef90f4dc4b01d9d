#include "core/event_queue.h"

namespace {

struct Look {
    QueuedEventPredicate pred;
    XPointer arg;
    int left;  // queued events not yet looked at
    bool found;
};

// Ends the look at a match or at the last queued event, so that the peek
// never waits for more.
Bool MatchOrLast(Display* d, XEvent* ev, XPointer p) {
    auto* look = reinterpret_cast<Look*>(p);
    if (look->pred(d, ev, look->arg)) {
        look->found = true;
        return True;
    }
    return --look->left <= 0 ? True : False;
}

struct WindowType {
    Window w;
    int type;
};

Bool OnWindowOfType(Display*, XEvent* ev, XPointer p) {
    auto* m = reinterpret_cast<WindowType*>(p);
    return ev->type == m->type && ev->xany.window == m->w ? True : False;
}

}  // namespace

bool TakeQueuedEvent(Display* d, QueuedEventPredicate pred, XPointer arg, XEvent* out) {
    if (!d || !pred || !out) return false;
    const int queued = XQLength(d);
    if (queued <= 0) return false;
    Look look{pred, arg, queued, false};
    XEvent peeked;
    XPeekIfEvent(d, &peeked, MatchOrLast, reinterpret_cast<XPointer>(&look));
    // A peeked extension event carries a copy of its data.
    if (peeked.type == GenericEvent) XFreeEventData(d, &peeked.xcookie);
    // The match is queued: taking it reads nothing.
    return look.found && XCheckIfEvent(d, out, pred, arg);
}

bool TakeQueuedTypedWindowEvent(Display* d, Window w, int type, XEvent* out) {
    WindowType m{w, type};
    return TakeQueuedEvent(d, OnWindowOfType, reinterpret_cast<XPointer>(&m), out);
}
