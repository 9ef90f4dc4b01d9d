/*
 * Sends a text to the root window as a run of client messages that share one short-lived window's
 * id.
 */
#include "wm/pending_start.h"

#include <cstring>

#include "core/globals.h"

Window BroadcastStartupInfo(Atom first, Atom next, const char* text) {
    if (!gDisplay || !text) return 0;
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.event_mask = PropertyChangeMask | StructureNotifyMask;
    Window w = XCreateWindow(gDisplay, gRoot, -100, -100, 1, 1, 0, CopyFromParent, CopyFromParent,
                             CopyFromParent, CWOverrideRedirect | CWEventMask, &attrs);
    // The NUL counts, so even an empty text sends one message.
    const size_t len = std::strlen(text) + 1;
    // A text of 45 characters makes len 46 and goes out as 20, 20 and 6 bytes.
    for (size_t off = 0; off < len; off += 20) {
        // Zeroed for each piece, so a short last one is padded with zeros.
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.display = gDisplay;
        ev.xclient.window = w;
        ev.xclient.message_type = off == 0 ? first : next;
        ev.xclient.format = 8;
        size_t n = len - off < 20 ? len - off : 20;
        std::memcpy(ev.xclient.data.b, text + off, n);
        XSendEvent(gDisplay, gRoot, False, PropertyChangeMask, &ev);
    }
    XDestroyWindow(gDisplay, w);
    XFlush(gDisplay);
    return w;
}
