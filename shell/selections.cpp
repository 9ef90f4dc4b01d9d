/*
 * Answers other programs' requests for the files cut, copied or dragged here, and fetches what
 * they offer for pasting. OfferCutCopy stores the text and action and takes the clipboard for the
 * root window; SelectionRequestProc serves them until ClearCutCopy drops them, and serves a drag
 * from gDndUriText. In the other direction CanPasteFiles asks the owner for its targets and then
 * for a text through ConvertSelectionAndWait. Both directions block in WaitForEvent, which leaves
 * unrelated events queued. Writes to a requestor's window run under an XErrorTrap, because that
 * client may vanish at any moment.
 */
#include "shell/selections.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/modal_wait.h"
#include "core/x_error_trap.h"
#include "services/clipboard_manager.h"
#include "services/clipboard_state.h"
#include "shell/xdnd.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/property_reader.h"

// Owned here: allocated with new[] by NewText and freed by ClearCutCopy. It is set and cleared
// together with gCutCopyAction.
char* gCutCopyUri = nullptr;
Atom gCutCopyAction = None;
// Owned here and freed at the start of the next CanPasteFiles. It stays null when the paste comes
// from gCutCopyUri, even though CanPasteFiles answers true.
char* gPasteData = nullptr;
Atom gPasteAction = None;

namespace {

// How long a requestor gets to take the data, and a conversion to come.
constexpr int kRequestorWaitMs = 2000;

long NowMs() { return ModalClockMs(); }

// Waits for an event the predicate takes (taken off the queue), up to the
// deadline or a termination request; Expose events met meanwhile are dispatched.
struct Wanted {
    bool (*match)(const XEvent& e, const void* arg);
    const void* arg;
};

// Runs inside XCheckIfEvent, so neither this nor a match function may call Xlib. Expose is taken
// in any case, so that windows are repainted during the wait.
Bool MatchWanted(Display*, XEvent* e, XPointer p) {
    const Wanted* w = reinterpret_cast<const Wanted*>(p);
    return (e->type == Expose || w->match(*e, w->arg)) ? True : False;
}

// The queue is searched before the time is checked, so an event that has already arrived counts
// even when the deadline has passed.
bool WaitForEvent(const Wanted& wanted, long deadlineMs, XEvent* out) {
    for (;;) {
        XEvent e;
        while (XCheckIfEvent(gDisplay, &e, MatchWanted,
                             reinterpret_cast<XPointer>(const_cast<Wanted*>(&wanted)))) {
            // An Expose the caller asked for is handed to it; only the others are dispatched here.
            if (e.type == Expose && !wanted.match(e, wanted.arg)) {
                gEvent.DispatchEvent(&e);
                continue;
            }
            *out = e;
            return true;
        }
        const long left = deadlineMs - NowMs();
        if (left <= 0 || !WaitForModalInput(nullptr, left)) return false;
    }
}

// A property of None tells the requestor that it was refused. It waits for this event either way,
// so each path that turns a request down must still send one. The selection, target and time
// repeat the request's, by which the requestor recognises the answer.
void Reply(const XSelectionRequestEvent* req, Atom property) {
    XEvent ev{};
    ev.xselection.type = SelectionNotify;
    ev.xselection.send_event = True;
    ev.xselection.display = gDisplay;
    ev.xselection.requestor = req->requestor;
    ev.xselection.selection = req->selection;
    ev.xselection.target = req->target;
    ev.xselection.property = property;
    ev.xselection.time = req->time;
    XErrorTrap trap;
    XSendEvent(gDisplay, req->requestor, False, 0, &ev);
}

std::string AtomName(Atom a) {
    if (a == None) return "unknown atom";
    char* name = nullptr;
    {
        // The atom comes from another client and may not exist; the error is then trapped and the
        // name stays null.
        XErrorTrap trap;
        name = XGetAtomName(gDisplay, a);
    }
    std::string s = name ? name : "unknown atom";
    if (name) XFree(name);
    return s;
}

// The clipboard's texts go with their zero byte; a drag's list goes as it
// is, since other programs may take a NUL for part of the last name.
bool Put(Window w, Atom property, Atom type, const std::string& text, bool withZero = true) {
    XErrorTrap trap;
    // c_str() ends in a zero byte, so one byte past size() may be read: a text of 10 characters
    // goes out as 11 bytes, or as 10 without the zero.
    XChangeProperty(gDisplay, w, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.c_str()),
                    static_cast<int>(text.size() + (withZero ? 1 : 0)));
    return !trap.Failed(true);
}

// One (target, property) pair of a CLIPBOARD or PRIMARY request.
bool ServePair(Window requestor, Atom target, Atom property) {
    const bool cut = gCutCopyAction == XA_XdndActionMove;
    if (target == None || property == None) {
        fprintf(stderr, "dar-od: target or property = None\n");
        return false;
    }
    if (target == XA_TIMESTAMP) {
        fprintf(stderr, "dar-od: target=xa_timestamp\n");
        return false;
    }
    if (target == XA_TARGETS) {
        // Xlib takes data of format 32 as an array of long, also where long has 64 bits, so the
        // atoms must not be stored as 32-bit integers. The third entry depends on whether the
        // files were cut or copied.
        long atoms[3] = {static_cast<long>(XA_GNOME_COPIED_FILES),
                         static_cast<long>(XA_TEXT_URI_LIST),
                         static_cast<long>(cut ? XA_TEXT_URI_MOVE_LIST : XA_TEXT_URI_COPY_LIST)};
        XErrorTrap trap;
        XChangeProperty(gDisplay, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms), 3);
        return !trap.Failed(true);
    }
    if (target == XA_STRING || target == XA_TEXT || target == XA_COMPOUND_TEXT ||
        target == XA_UTF8_STRING) {
        fprintf(stderr, "dar-od: target = some text\n");
        return false;
    }
    if (target == XA_BITMAP || target == XA_PIXMAP) {
        fprintf(stderr, "dar-od: target = some picture\n");
        return false;
    }
    if (target == XA_TEXT_URI_LIST) return Put(requestor, property, XA_TEXT_URI_LIST, gCutCopyUri);
    // The property's type follows the stored action and not the request: asking for the copy list
    // while files are cut yields data typed as the move list.
    if (target == XA_TEXT_URI_COPY_LIST || target == XA_TEXT_URI_MOVE_LIST)
        return Put(requestor, property, cut ? XA_TEXT_URI_MOVE_LIST : XA_TEXT_URI_COPY_LIST,
                   gCutCopyUri);
    if (target == XA_GNOME_COPIED_FILES)
        return Put(requestor, property, XA_GNOME_COPIED_FILES,
                   std::string(cut ? "cut\n" : "copy\n") + gCutCopyUri);
    LogMessage("Unsupported clipboard target = %s", AtomName(target).c_str());
    return false;
}

struct PropertyTaken {
    Window window;
    Atom property;
};

// By convention a requestor deletes the property once it has read it, and that deletion is the
// sign waited for.
bool MatchTaken(const XEvent& e, const void* arg) {
    const auto* t = static_cast<const PropertyTaken*>(arg);
    return e.type == PropertyNotify && e.xproperty.window == t->window &&
           e.xproperty.atom == t->property && e.xproperty.state == PropertyDelete;
}

// Waits (in select, at most two seconds) until the requestor took the data.
void WaitUntilTaken(Window requestor, Atom property) {
    XWindowAttributes a;
    long mask = 0;
    {
        XErrorTrap trap;
        // Without attributes there is no window left to wait for.
        if (!XGetWindowAttributes(gDisplay, requestor, &a)) return;
        mask = a.your_event_mask;
        // XSelectInput replaces this client's whole mask for the window, so the bits already
        // selected are passed along with the new one.
        XSelectInput(gDisplay, requestor, mask | PropertyChangeMask);
    }
    XFlush(gDisplay);
    PropertyTaken taken{requestor, property};
    XEvent e;
    // The result is ignored on purpose: after a timeout the data simply stays on the property, and
    // the program goes on.
    WaitForEvent(Wanted{MatchTaken, &taken}, NowMs() + kRequestorWaitMs, &e);
    // The mask is put back only if the bit was added here. The window may be gone by now, hence
    // the second trap.
    if (!(mask & PropertyChangeMask)) {
        XErrorTrap trap;
        XSelectInput(gDisplay, requestor, mask);
    }
}

void ServeXdndSelection(XSelectionRequestEvent* req) {
    if (gDndUriText.empty()) {
        LogMessage("No dnd data for SelectionRequest/XA_XDND_SELECTION");
        Reply(req, None);
        return;
    }
    // Older clients leave the property as None, and the convention is then to use the target's
    // atom as the property.
    Atom property = req->property != None ? req->property : req->target;
    bool ok = false;
    if (req->target == XA_TEXT_URI_LIST) {
        ok = Put(req->requestor, property, XA_TEXT_URI_LIST, gDndUriText, false);
    } else if (req->target == XA_GNOME_COPIED_FILES) {
        ok = Put(req->requestor, property, XA_GNOME_COPIED_FILES,
                 std::string(gDndAction == XA_XdndActionMove ? "cut\n" : "copy\n") + gDndUriText,
                 false);
    } else {
        LogMessage("SelectionRequestProc/XA_XDND_SELECTION: unsupported target %s\n",
                   AtomName(req->target).c_str());
    }
    // The property is filled before the notification, because the requestor may read it as soon as
    // the event arrives.
    Reply(req, ok ? property : None);
    if (ok) WaitUntilTaken(req->requestor, property);
}

// Leaves the new and the previous owner, in this order, in a property of the root window, as two
// longs of format 32.
void SetSentinel(Atom selection, Window owner, Window previous) {
    long v[2] = {static_cast<long>(owner), static_cast<long>(previous)};
    XErrorTrap trap;
    XChangeProperty(gDisplay, gRoot,
                    selection == XA_CLIPBOARD ? XA_QT_CLIPBOARD_SENTINEL : XA_QT_SELECTION_SENTINEL,
                    XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(v), 2);
}

struct Conversion {
    Window requestor;
    Atom selection, property;
};

// Takes both the owner's answer and any change of the property; ConvertSelectionAndWait sorts out
// refusals, deletions and answers for another property.
bool MatchConversion(const XEvent& e, const void* arg) {
    const auto* c = static_cast<const Conversion*>(arg);
    if (e.type == SelectionNotify)
        return e.xselection.requestor == c->requestor && e.xselection.selection == c->selection;
    return e.type == PropertyNotify && e.xproperty.window == c->requestor &&
           e.xproperty.atom == c->property;
}

// The added zero byte lets the copy be used as a C string; n is still needed where the data itself
// holds zeros. The caller frees it with delete[].
char* NewText(const char* data, size_t n) {
    char* t = new char[n + 1];
    std::memcpy(t, data, n);
    t[n] = 0;
    return t;
}

}  // namespace

bool grabSelection(Atom selection, Window owner, bool own) {
    if (!gDisplay) return false;
    Window previous, now;
    {
        XErrorTrap trap;
        // The previous owner must be read before the change, as the sentinel records it.
        previous = XGetSelectionOwner(gDisplay, selection);
        // With own false the selection is given up by setting its owner to None.
        const Window wanted = own ? owner : None;
        XSetSelectionOwner(gDisplay, selection, wanted, CurrentTime);
        // XSetSelectionOwner reports no failure, so the owner is read back and compared.
        now = XGetSelectionOwner(gDisplay, selection);
        if (now != wanted) {
            LogMessage("grabSelection: Cannot set X11 selection owner");
            return false;
        }
    }
    if (selection == XA_CLIPBOARD || selection == XA_PRIMARY) SetSentinel(selection, now, previous);
    return true;
}

void SelectionRequestProc(XSelectionRequestEvent* req) {
    if (!req || !gDisplay) return;
    if (req->selection == XA_XdndSelection) {
        ServeXdndSelection(req);
        return;
    }
    // Refused when nothing is on offer, and for the root and proxy windows, which CanPasteFiles
    // uses as requestor: those requests are this program's own.
    if ((req->selection != XA_PRIMARY && req->selection != XA_CLIPBOARD) ||
        req->requestor == gRoot || (gDndProxyWindow && req->requestor == gDndProxyWindow) ||
        !gCutCopyUri || gCutCopyAction == None) {
        Reply(req, None);
        return;
    }
    if (req->target != XA_MULTIPLE) {
        const Atom property = req->property != None ? req->property : req->target;
        const bool ok = ServePair(req->requestor, req->target, property);
        Reply(req, ok ? property : None);
        if (ok) WaitUntilTaken(req->requestor, property);
        return;
    }
    int format = 0;
    unsigned long bytes = 0;
    Atom type = None;
    unsigned char* data = nullptr;
    // MULTIPLE makes sense only with a property, since that property holds the list of target and
    // property atoms.
    if (req->property == None ||
        !ReadWindowProperty(req->requestor, req->property, false, &format, &bytes, &type, &data,
                            false) ||
        format != 32) {
        if (data) XFree(data);
        LogMessage("MULTIPLE property not formatted correctly");
        Reply(req, None);
        return;
    }
    auto* pairs = reinterpret_cast<long*>(data);
    // The atoms lie in memory as longs: with 8-byte longs, 32 bytes are 4 atoms and so 2 pairs. An
    // odd atom at the end is left out.
    const size_t count = bytes / sizeof(long) / 2;
    bool failed = false;
    for (size_t i = 0; i < count; ++i) {
        const Atom target = static_cast<Atom>(pairs[2 * i]);
        const Atom property = static_cast<Atom>(pairs[2 * i + 1]);
        if (!ServePair(req->requestor, target, property)) {
            // A failed pair is marked by None in its property field, while the other pairs remain
            // valid.
            pairs[2 * i + 1] = None;
            failed = true;
        }
    }
    // The marked list must be back on the window before Reply, since the requestor learns from it
    // which pairs failed.
    if (failed && count) {
        XErrorTrap trap;
        XChangeProperty(gDisplay, req->requestor, req->property, type, 32, PropModeReplace, data,
                        static_cast<int>(2 * count));
    }
    XFree(data);
    // The request as a whole is refused only when it holds no pair. Even if every pair failed, the
    // answer names the property and the list tells the rest.
    Reply(req, count ? req->property : None);
    if (count) WaitUntilTaken(req->requestor, req->property);
}

// Another owner has taken over, so the stored files are no longer on offer. Both selections share
// one text, and losing either drops it.
void HandleSelectionClear(XSelectionClearEvent* ev) {
    if (!ev || (ev->selection != XA_PRIMARY && ev->selection != XA_CLIPBOARD)) return;
    ClearCutCopy();
}

// Returns a new[] buffer the caller must delete, or null on a refusal, a timeout or a wrong
// format, with *length then 0. A format of 0 accepts any. The length is in bytes, also for lists
// of atoms.
char* ConvertSelectionAndWait(Atom selection, Atom target, Window requestor, Time time,
                              unsigned long* length, int format, int seconds) {
    if (length) *length = 0;
    if (!gDisplay) return nullptr;
    Atom property;
    if (selection == XA_CLIPBOARD) {
        property = XA_ZOR_CLIPBOARD_DATA;
    } else if (selection == XA_XdndSelection) {
        property = XA_ZOR_DND_SELECTION;
        // A drag from this program is answered straight from its text, whatever the target. Asking
        // through the server would time out, because the wait below dispatches only Expose and
        // would leave the request unserved.
        if (gDndSource && (gDndSource == gRoot || gDndSource == gDndProxyWindow)) {
            if (length) *length = gDndUriText.size();
            return NewText(gDndUriText.c_str(), gDndUriText.size());
        }
    } else {
        fprintf(stderr, "Assertion failed: file \"%s\", line %d\n", "gnome", __LINE__);
        return nullptr;
    }
    Window owner;
    {
        XErrorTrap trap;
        owner = XGetSelectionOwner(gDisplay, selection);
    }
    if (owner == None) return nullptr;
    // For the same reason the clipboard is not requested from a window of this program;
    // CanPasteFiles turns to gCutCopyUri instead.
    if (selection == XA_CLIPBOARD &&
        (owner == gRoot || (gDndProxyWindow && owner == gDndProxyWindow) ||
         (gClipboardManager && owner == gClipboardManager->window)))
        return nullptr;
    {
        XErrorTrap trap;
        XConvertSelection(gDisplay, selection, target, property, requestor, time);
        XSync(gDisplay, False);
    }
    Conversion c{requestor, selection, property};
    XEvent e;
    // Either event can end the wait: the owner's answer naming the property, or a new value in it.
    // An answer naming another property is skipped, and the time allowed starts afresh.
    for (;;) {
        if (!WaitForEvent(Wanted{MatchConversion, &c}, NowMs() + seconds * 1000L, &e))
            return nullptr;
        if (e.type == SelectionNotify) {
            if (e.xselection.property == None) return nullptr;
            if (e.xselection.property == property) break;
            continue;
        }
        if (e.xproperty.state == PropertyDelete) return nullptr;
        break;
    }
    unsigned long n = 0;
    int f = 0;
    Atom type = None;
    unsigned char* data = nullptr;
    if (!ReadWindowProperty(requestor, property, false, &f, &n, &type, &data, true)) return nullptr;
    char* text = nullptr;
    // Data of another format is dropped: CanPasteFiles asks for 32 when it reads atoms and for 8
    // when it reads text.
    if (!format || f == format) {
        text = NewText(reinterpret_cast<char*>(data), n);
        if (length) *length = n;
    }
    XFree(data);
    return text;
}

bool CanPasteFiles() {
    delete[] gPasteData;
    gPasteData = nullptr;
    gPasteAction = None;
    const Window requestor = gDndProxyWindow ? gDndProxyWindow : gRoot;
    unsigned long n = 0;
    char* list =
        ConvertSelectionAndWait(XA_CLIPBOARD, XA_TARGETS, requestor, CurrentTime, &n, 32, 2);
    // Without a foreign list, the files cut or copied here decide, provided that their action is
    // copy or move.
    if (!list || n == 0) {
        delete[] list;
        return gCutCopyUri && *gCutCopyUri &&
               (gCutCopyAction == XA_XdndActionCopy || gCutCopyAction == XA_XdndActionMove);
    }
    std::vector<Atom> targets;
    // The length is in bytes, so 24 bytes with 8-byte longs give 3 targets.
    for (size_t i = 0; i < n / sizeof(long); ++i)
        targets.push_back(static_cast<Atom>(reinterpret_cast<long*>(list)[i]));
    delete[] list;
    // The owner's order decides: the first of the three list types that yields a text is kept.
    // Each attempt may block for its own two seconds.
    for (Atom t : targets) {
        if (t != XA_TEXT_URI_COPY_LIST && t != XA_TEXT_URI_MOVE_LIST && t != XA_TEXT_URI_LIST)
            continue;
        unsigned long len = 0;
        char* text = ConvertSelectionAndWait(XA_CLIPBOARD, t, requestor, CurrentTime, &len, 8, 2);
        if (text && len && *text) {
            gPasteData = text;
            // Only the move list stands for a move; a plain list is pasted as a copy.
            gPasteAction = t == XA_TEXT_URI_MOVE_LIST ? XA_XdndActionMove : XA_XdndActionCopy;
            return true;
        }
        delete[] text;
    }
    return false;
}

void OfferCutCopy(const char* uriText, Atom action) {
    // The old text is freed before the new one is read, so uriText must not point into
    // gCutCopyUri. A null or empty text thereby just withdraws the offer.
    ClearCutCopy();
    if (!uriText || !*uriText) return;
    const size_t n = std::strlen(uriText);
    gCutCopyUri = NewText(uriText, n);
    gCutCopyAction = action;
    // Taken last, so that the text and action are already in place when the first request arrives.
    grabSelection(XA_CLIPBOARD, gRoot, true);
}

// Ownership of the selection is not given up here; later requests find no text and are answered
// with None.
void ClearCutCopy() {
    delete[] gCutCopyUri;
    gCutCopyUri = nullptr;
    gCutCopyAction = None;
}
