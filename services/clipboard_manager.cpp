/*
 * Runs the manager's life from taking the CLIPBOARD_MANAGER selection to its destruction, and
 * sorts X events to the code that saves, fetches or serves. Events are told apart by type and by
 * window: those on the manager's own window concern incoming data, those on other windows concern
 * outgoing transfers or a client that died. With files enabled, a new CLIPBOARD owner reported by
 * XFIXES starts a fetch into the clipboard file. Losing the manager selection just sets the
 * caller's flag; the object lives on until ClipboardManagerDestroy.
 */
#include "services/clipboard_manager.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "config/variables.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "services/clipboard_state.h"
#include "services/selection_owner.h"
#include "zorcore/dirs.h"

ClipboardManager* gClipboardManager = nullptr;
bool gClipboardManagerTerminated = false;

// Size of an item in client memory, not on the wire: Xlib passes format 32 as long, which is 8
// bytes on a 64-bit system. Callers must test for 0 before they divide by the result.
size_t ClipboardItemBytes(int format) {
    switch (format) {
        case 8:
            return 1;
        case 16:
            return 2;
        case 32:
            return sizeof(long);
    }
    LogMessage("Wrong clipboard item format=%d", format);
    return 0;
}

// The monotonic clock does not jump when the system time is set, so timeouts measured with it stay
// right.
long ClipboardNow() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec);
}

// For example, 12 s and 345678901 ns give 12345.
long ClipboardNowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000L + ts.tv_nsec / 1000000L;
}

// XSelectInput replaces this client's whole mask on the window, so the bits already selected are
// joined in. Without that, other code watching the same window would stop getting its events.
// False when the window is gone.
bool ClipboardAddEventMask(Display* dpy, Window w, long mask) {
    XErrorTrap trap(dpy);
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return false;
    if ((a.your_event_mask & mask) != mask) XSelectInput(dpy, w, a.your_event_mask | mask);
    return !trap.Failed();
}

// Reads a property in one request. A missing property comes back with type None and counts as
// failure. With del set, the server deletes the property once it has been read to its end, which
// is the signal an INCR sender waits for before the next piece.
bool ClipboardReadProperty(Display* dpy, Window w, Atom property, bool del, Atom* type, int* format,
                           std::vector<unsigned char>* data, unsigned long* items) {
    XErrorTrap trap(dpy);
    Atom t = None;
    int f = 0;
    unsigned long n = 0, after = 0;
    unsigned char* bytes = nullptr;
    // The length is counted in 32-bit units: the whole property.
    int rc = XGetWindowProperty(dpy, w, property, 0, LONG_MAX / 4, del ? True : False,
                                AnyPropertyType, &t, &f, &n, &after, &bytes);
    bool ok = rc == Success && t != None;
    if (ok) {
        // Three items of format 32 fill 24 bytes here on a 64-bit system, although they travel as
        // 12.
        size_t unit = f == 8 ? 1 : f == 16 ? sizeof(short) : f == 32 ? sizeof(long) : 0;
        if (unit == 0) {
            ok = false;
        } else {
            data->assign(bytes, bytes + n * unit);
            *type = t;
            *format = f;
            if (items) *items = n;
        }
    }
    // Xlib can return a buffer even for an empty property or an unusable format, so it is freed
    // whatever the outcome.
    if (bytes) XFree(bytes);
    return ok && !trap.Failed(false);
}

namespace {

// One round trip fetches the whole list. The order of the names must match the indexes below; a
// new atom needs a name, a larger count and its own assignment.
void InternAtoms(Display* dpy, ClipboardAtoms* a) {
    const char* names[] = {"ATOM_PAIR",       "CLIPBOARD_MANAGER", "CLIPBOARD", "DELETE",   "INCR",
                           "INSERT_PROPERTY", "INSERT_SELECTION",  "MANAGER",   "MULTIPLE", "NULL",
                           "SAVE_TARGETS",    "TARGETS",           "TIMESTAMP"};
    Atom atoms[13];
    XInternAtoms(dpy, const_cast<char**>(names), 13, False, atoms);
    a->atomPair = atoms[0];
    a->clipboardManager = atoms[1];
    a->clipboard = atoms[2];
    a->del = atoms[3];
    a->incr = atoms[4];
    a->insertProperty = atoms[5];
    a->insertSelection = atoms[6];
    a->manager = atoms[7];
    a->multiple = atoms[8];
    a->null = atoms[9];
    a->saveTargets = atoms[10];
    a->targets = atoms[11];
    a->timestamp = atoms[12];
    a->integer = XA_INTEGER;
    a->atom = XA_ATOM;
    a->pixmap = XA_PIXMAP;
}

// Largest number of bytes sent in one property change; bigger data goes out in pieces of this
// size. The server's limit counts 4-byte units but is used here as a byte count, so a request
// stays well below it. A limit of 65535 units gives 65435, rounded down to 65432 where long has 8
// bytes.
size_t Threshold(Display* dpy) {
    long units = XExtendedMaxRequestSize(dpy);
    // XExtendedMaxRequestSize returns 0 when the server lacks big requests.
    if (units <= 0) units = XMaxRequestSize(dpy);
    long t = units - 100;
    if (t > 262144) t = 262144;
    if (t < 1024) t = 1024;
    // Pieces are whole items of every format.
    return static_cast<size_t>(t) & ~static_cast<size_t>(sizeof(long) - 1);
}

// Splits a colon-separated list, of which at most 1023 bytes are read. Empty parts are dropped, so
// "a::b:" yields "a" and "b".
void SplitBlacklist(ClipboardManager* m) {
    if (!ClipboardManagerTypesBlacklist) return;
    std::string list(ClipboardManagerTypesBlacklist, strnlen(ClipboardManagerTypesBlacklist, 1023));
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) m->blacklist.push_back(list.substr(start, end - start));
        // After the last part this is size + 1, which ends the loop.
        start = end + 1;
    }
}

// The flag belongs to the caller and may be null.
void Terminate(ClipboardManager* m) {
    if (m->terminated && !*m->terminated) *m->terminated = true;
}

bool HandleSelectionClear(ClipboardManager* m, const XSelectionClearEvent& ev) {
    if (ev.selection == m->atoms.clipboardManager) {
        // Stored contents are taken as the sign that the manager also holds CLIPBOARD, which it
        // can no longer serve. The server ignores a release whose time is older than the
        // selection's last change, so a newer owner is not disturbed.
        if (!m->contents.empty()) {
            ClipboardFreeContents(m);
            XSetSelectionOwner(m->display, m->atoms.clipboard, None, m->time);
        }
        Terminate(m);
        return true;
    }
    if (ev.selection == m->atoms.clipboard) {
        // Another client now owns CLIPBOARD: the stored data is out of date, and a save still
        // running is ended as failed.
        ClipboardFreeContents(m);
        if (m->requestor != None) ClipboardFinishSave(m, false);
        return true;
    }
    return false;
}

// XFIXES: a new CLIPBOARD owner; with a level folder its contents are
// fetched into the clipboard file.
bool HandleOwnerChange(ClipboardManager* m, XEvent* ev) {
    auto* sn = reinterpret_cast<XFixesSelectionNotifyEvent*>(ev);
    if (sn->selection != m->atoms.clipboard) return false;
    // The manager's own takeover is reported here as well; reacting to it would throw away the
    // contents just stored.
    if (sn->subtype != XFixesSetSelectionOwnerNotify || sn->owner == None || sn->owner == m->window)
        return true;
    // Another owner: what the manager held is no longer the clipboard, even
    // when this notification comes before the SelectionClear.
    if (m->requestor != None) return true;
    ClipboardFreeContents(m);
    if (!ClipboardLevelFolderExists()) return true;
    // Set before the save starts, so that a level file changing meanwhile is not loaded over the
    // fetch. The manager's own window stands in as the requestor.
    m->savingToFile = true;
    ClipboardStartSave(m, m->window, None, sn->selection_timestamp);
    return true;
}

}  // namespace

bool ClipboardManagerCheckRunning(Display* dpy) {
    if (!dpy) return false;
    Atom sel = XInternAtom(dpy, "CLIPBOARD_MANAGER", False);
    return XGetSelectionOwner(dpy, sel) != None;
}

// The selection must be claimed with a window and a real server timestamp, so both come first.
// File watches are set up after the claim succeeded, so the failure path has just the window and
// the object to release.
ClipboardManager* ClipboardManagerNew(Display* dpy, bool* terminated, bool withFiles) {
    if (!dpy) return nullptr;
    auto* m = new (std::nothrow) ClipboardManager;
    if (!m) return nullptr;
    m->display = dpy;
    m->terminated = terminated;
    InternAtoms(dpy, &m->atoms);
    m->threshold = Threshold(dpy);
    const int screen = DefaultScreen(dpy);
    m->window = CreateSelectionWindow(dpy, screen);
    m->timestamp = GetServerTimestamp(dpy, m->window);
    if (!TakeSelection(dpy, m->atoms.clipboardManager, m->window, m->timestamp)) {
        Terminate(m);
        XDestroyWindow(dpy, m->window);
        delete m;
        return nullptr;
    }
    // Sent once ownership is certain, because clients may turn to the new manager as soon as they
    // hear of it.
    AnnounceManager(dpy, screen, m->atoms.clipboardManager, m->window, m->timestamp);
    m->withFiles = withFiles;
    if (withFiles) {
        int errorBase = 0;
        // Without XFIXES the base becomes -1, which switches off the last test in
        // ClipboardManagerProcessEvent; level watches still work.
        if (XFixesQueryExtension(dpy, &m->xfixesEventBase, &errorBase)) {
            XFixesSelectSelectionInput(dpy, m->window, m->atoms.clipboard,
                                       XFixesSetSelectionOwnerNotifyMask);
        } else {
            m->xfixesEventBase = -1;
        }
        ClipboardWatchLevels(m);
    }
    SplitBlacklist(m);
    return m;
}

Window ClipboardManagerGetWindow(const ClipboardManager* m) { return m ? m->window : None; }

// False leaves the event to other handlers, which is also the answer for events on windows the
// manager has no business with.
bool ClipboardManagerProcessEvent(ClipboardManager* m, XEvent* ev) {
    if (!m || !ev) return false;
    switch (ev->type) {
        case SelectionRequest: {
            const XSelectionRequestEvent& req = ev->xselectionrequest;
            if (req.owner != m->window) return false;
            if (req.selection == m->atoms.clipboardManager)
                ClipboardHandleManagerRequest(m, req);
            else if (req.selection == m->atoms.clipboard)
                ClipboardServeRequest(m, req);
            else
                ClipboardReply(m, req, false);
            return true;
        }
        case SelectionNotify:
            if (ev->xselection.requestor != m->window) return false;
            if (ev->xselection.selection == m->atoms.clipboard)
                ClipboardHandleFetchNotify(m, ev->xselection);
            return true;
        case SelectionClear:
            if (ev->xselectionclear.window != m->window) return false;
            return HandleSelectionClear(m, ev->xselectionclear);
        case PropertyNotify:
            // On the own window a new value is a piece of an incoming transfer, while deletions,
            // such as those caused by reading with del, are swallowed. On another window a
            // deletion means the requestor has consumed a piece and wants the next.
            if (ev->xproperty.window == m->window) {
                if (ev->xproperty.state == PropertyNewValue)
                    ClipboardHandleIncomingPiece(m, ev->xproperty);
                return true;
            }
            if (ev->xproperty.state == PropertyDelete)
                return ClipboardHandleSendStep(m, ev->xproperty);
            return false;
        case DestroyNotify: {
            const Window w = ev->xdestroywindow.window;
            // The client waiting for its save is gone, so the half-collected contents are dropped.
            // The requestor is cleared before the next save is scheduled, as it marks a save in
            // progress.
            if (w == m->requestor && w != m->window) {
                ClipboardFreeContents(m);
                m->requestor = None;
                m->savingToFile = false;
                ClipboardServeNextSave(m);
            }
            // Runs for whichever window was destroyed, since a requestor of a transfer need not be
            // the one that asked for a save. The event still returns false, so others see it too.
            ClipboardDropConversionsOf(m, w);
            return false;
        }
        default:
            break;
    }
    // Extension event numbers are assigned by the server at run time and cannot be case labels.
    if (m->xfixesEventBase >= 0 && ev->type == m->xfixesEventBase + XFixesSelectionNotify)
        return HandleOwnerChange(m, ev);
    return false;
}

// Watches and timers refer to m, so they are cancelled before the delete. Destroying the window
// also makes the server drop the selections it owned.
void ClipboardManagerDestroy(ClipboardManager* m) {
    if (!m) return;
    ClipboardRemoveWatches(m);
    if (m->timerSet) ClipboardCancelStallTimer(m);
    ClipboardCancelSaveTimers(m);
    if (m->display && m->window) XDestroyWindow(m->display, m->window);
    delete m;
}

int CreateClipboardFile() {
    const std::string path = ClipboardOwnFile();
    const std::string dir = path.substr(0, path.rfind('/'));
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return 1;
    // Creates the last directory level alone; its parent must exist. A directory that is already
    // there is fine.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        LogMessage("Can't create file '%s' to save clipboard", path.c_str());
        return 0;
    }
    // O_EXCL leaves a file untouched that appeared since the stat above, and that case counts as
    // success. The new file is empty, and the loader refuses it until something has been saved.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
        LogMessage("Can't create file '%s' to save clipboard", path.c_str());
        return 0;
    }
    if (fd >= 0) close(fd);
    return 1;
}
