// Save requests on CLIPBOARD_MANAGER: the owner's targets are fetched at once
// (TARGETS, then MULTIPLE, INCR pieces as they come), then the manager owns
// CLIPBOARD, or with a file save writes them to the clipboard file.
#include <X11/Xatom.h>

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/x_error_trap.h"
#include "services/clipboard_file.h"
#include "services/clipboard_state.h"

namespace {

// Data that arrive in pieces are refused beyond this size.
constexpr size_t kMaxIncoming = size_t{256} << 20;
// Save requests kept while one is pending; more are refused.
constexpr size_t kMaxWaitingSaves = 16;

// Tells which targets are not worth storing: those that are part of the selection protocol or ask
// the owner to act, pixmaps, and names that contain a blacklist entry. The name is looked up only
// when there is a blacklist, which saves a round trip to the server per target.
bool Skipped(ClipboardManager* m, Atom target) {
    const ClipboardAtoms& a = m->atoms;
    if (target == None || target == a.targets || target == a.multiple || target == a.del ||
        target == a.insertProperty || target == a.insertSelection || target == a.pixmap)
        return true;
    if (m->blacklist.empty()) return false;
    char* name = nullptr;
    {
        // The atom comes from another client and may not exist; without a name the target is
        // skipped.
        XErrorTrap trap(m->display);
        name = XGetAtomName(m->display, target);
    }
    if (!name) return true;
    bool skip = false;
    for (const std::string& entry : m->blacklist) {
        // A substring is enough: an entry "image" also excludes "image/png".
        if (std::strstr(name, entry.c_str())) {
            fprintf(stderr, "dar-od: type '%s' blacklisted in item='%s'!\n", name, entry.c_str());
            skip = true;
            break;
        }
    }
    XFree(name);
    return skip;
}

// Asks the owner for all wanted targets in a single MULTIPLE request. Each one gets an empty entry
// in contents first, which ReadMultiple later fills or removes. If nothing is left to ask for, the
// save ends as failed.
void Fetch(ClipboardManager* m, const Atom* targets, size_t count) {
    std::vector<Atom> pairs;
    for (size_t i = 0; i < count; ++i) {
        if (Skipped(m, targets[i])) continue;
        bool known = false;
        // Entries added earlier in this loop count too, so a target the owner lists twice is
        // requested once.
        for (const TargetRef& c : m->contents) known = known || c->target == targets[i];
        if (known) continue;
        auto data = std::make_shared<TargetData>();
        data->target = targets[i];
        m->contents.insert(m->contents.begin(), data);
        // MULTIPLE takes pairs of target and property. The target's own atom doubles as the
        // property name, which is how ReadMultiple and the INCR code find the data again.
        pairs.push_back(targets[i]);
        pairs.push_back(targets[i]);
    }
    if (pairs.empty()) {
        // Nothing to keep: the clipboard is left with its owner.
        ClipboardFinishSave(m, false);
        return;
    }
    // Xlib expects format-32 data as an array of long, also where long has 64 bits.
    std::vector<long> items(pairs.begin(), pairs.end());
    XChangeProperty(m->display, m->window, m->atoms.multiple, m->atoms.atomPair, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
    // The answer comes back as a SelectionNotify event and continues in
    // ClipboardHandleFetchNotify.
    XConvertSelection(m->display, m->atoms.clipboard, m->atoms.multiple, m->atoms.multiple,
                      m->window, m->time);
}

// An entry keeps the INCR type until its closing empty piece replaces it with the real one.
bool StillArriving(const ClipboardManager* m) {
    for (const TargetRef& c : m->contents)
        if (c->type == m->atoms.incr) return true;
    return false;
}

// Every target has arrived: keep them, as CLIPBOARD's owner or in the file.
void CompleteFetch(ClipboardManager* m) {
    // Called after the MULTIPLE answer and after each finished INCR transfer; only the call that
    // finds none outstanding goes on.
    if (StillArriving(m)) return;
    if (m->contents.empty()) {
        ClipboardFinishSave(m, false);
        return;
    }
    if (m->savingToFile) {
        if (SaveClipboardToFile(m)) {
            ClipboardFreeContents(m);
            ClipboardFinishSave(m, true);
            return;
        }
        // The file could not be written, so the save carries on as an ordinary one and the manager
        // takes CLIPBOARD instead.
        m->savingToFile = false;
    }
    if (!ClipboardTakeClipboard(m, m->time)) {
        ClipboardFreeContents(m);
        ClipboardFinishSave(m, false);
        return;
    }
    // This has to be written before ClipboardFinishSave sends the notification, since the
    // requestor may look at the property as soon as it is told.
    if (m->property != None && m->requestor != m->window) {
        XErrorTrap trap(m->display);
        long none = static_cast<long>(m->atoms.null);
        XChangeProperty(m->display, m->requestor, m->property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&none), 1);
    }
    ClipboardFinishSave(m, true);
}

void ReadMultiple(ClipboardManager* m, Time time) {
    // Iterates over a copy because entries are erased from m->contents on the way. The copy holds
    // the same shared objects, so changes made through c reach the real entries.
    std::vector<TargetRef> all = m->contents;
    for (const TargetRef& c : all) {
        Atom type = None;
        int format = 0;
        std::vector<unsigned char> bytes;
        unsigned long items = 0;
        // A target whose property can't be read was not delivered; it is dropped and the others
        // are kept.
        if (!ClipboardReadProperty(m->display, m->window, c->target, true, &type, &format, &bytes,
                                   &items)) {
            for (auto it = m->contents.begin(); it != m->contents.end(); ++it)
                if (*it == c) {
                    m->contents.erase(it);
                    break;
                }
            continue;
        }
        c->type = type;
        c->format = format;
        // An INCR property holds only a size hint, not data. The pieces follow as property changes
        // and are collected by ClipboardHandleIncomingPiece.
        if (type == m->atoms.incr)
            c->data.clear();
        else
            c->data = std::move(bytes);
    }
    XDeleteProperty(m->display, m->window, m->atoms.multiple);
    // From here on this is the time CompleteFetch uses to claim CLIPBOARD.
    m->time = time;
}

}  // namespace

// Sends the SelectionNotify that ends a request. Property None tells the requestor that it was
// refused.
void ClipboardReply(ClipboardManager* m, const XSelectionRequestEvent& req, bool success) {
    XEvent ev{};
    ev.xselection.type = SelectionNotify;
    ev.xselection.send_event = True;
    ev.xselection.display = m->display;
    ev.xselection.requestor = req.requestor;
    ev.xselection.selection = req.selection;
    ev.xselection.target = req.target;
    ev.xselection.property = success ? req.property : None;
    ev.xselection.time = req.time;
    XErrorTrap trap(m->display);
    XSendEvent(m->display, req.requestor, False, NoEventMask, &ev);
    XFlush(m->display);
}

// The common end of a started save, successful or not. It answers the requestor, unless the save
// was the manager's own, then clears the pending state and lets the next waiting request run. The
// fields must be cleared before that last call, because a set requestor means a save is pending.
void ClipboardFinishSave(ClipboardManager* m, bool success) {
    if (m->requestor != None && m->requestor != m->window) {
        XSelectionRequestEvent req{};
        req.requestor = m->requestor;
        req.selection = m->atoms.clipboardManager;
        req.target = m->atoms.saveTargets;
        req.property = m->property;
        req.time = m->time;
        ClipboardReply(m, req, success);
    }
    // A failed file save leaves no data behind; left in contents, they would make the manager
    // refuse later saves.
    if (!success && m->savingToFile) ClipboardFreeContents(m);
    m->requestor = None;
    m->property = None;
    m->savingToFile = false;
    ClipboardServeNextSave(m);
}

void ClipboardFreeContents(ClipboardManager* m) { m->contents.clear(); }

bool ClipboardTakeClipboard(ClipboardManager* m, Time time) {
    if (m->contents.empty()) return false;
    // This call reports no failure, and the server ignores it when the time is older than the
    // current owner's. Asking for the owner afterwards shows whether it worked.
    XSetSelectionOwner(m->display, m->atoms.clipboard, m->window, time);
    if (XGetSelectionOwner(m->display, m->atoms.clipboard) != m->window) return false;
    m->time = time;
    return true;
}

// Begins a save and returns true once ClipboardFinishSave is responsible for the answer, which may
// already have happened by then. On false nothing is pending and the caller has to reply.
bool ClipboardStartSave(ClipboardManager* m, Window requestor, Atom property, Time time) {
    // Asks for the window's structure events, which report its destruction. The manager's own
    // window needs no such watch.
    if (requestor != m->window &&
        !ClipboardAddEventMask(m->display, requestor, StructureNotifyMask)) {
        m->savingToFile = false;
        return false;  // the requestor is gone
    }
    m->requestor = requestor;
    m->property = property;
    m->time = time;
    m->saveStarted = ClipboardNowMs();
    ClipboardArmSaveLimit(m);
    // The requestor may list the targets it wants saved in this property; the TARGETS question to
    // the owner is then skipped. A property that isn't a list of atoms leads to an empty fetch,
    // which ends the save as failed.
    if (property != None && requestor != m->window) {
        Atom type = None;
        int format = 0;
        std::vector<unsigned char> bytes;
        unsigned long items = 0;
        if (ClipboardReadProperty(m->display, requestor, property, false, &type, &format, &bytes,
                                  &items)) {
            if (type == XA_ATOM && format == 32) {
                std::vector<Atom> targets(items);
                // Format-32 items arrive as longs, so the step is sizeof(long): 8 bytes where long
                // has 64 bits, not 4.
                for (unsigned long i = 0; i < items; ++i) {
                    long v;
                    std::memcpy(&v, bytes.data() + i * sizeof(long), sizeof v);
                    targets[i] = static_cast<Atom>(v);
                }
                Fetch(m, targets.data(), targets.size());
            } else {
                Fetch(m, nullptr, 0);
            }
            return true;
        }
    }
    XConvertSelection(m->display, m->atoms.clipboard, m->atoms.targets, m->atoms.targets, m->window,
                      m->time);
    return true;
}

void ClipboardStartNextSave(ClipboardManager* m) {
    // Goes on until a save stays pending or the queue is empty. A save that ends at once leaves
    // requestor None, so the next request gets its turn. While the manager holds contents, waiting
    // requests are refused.
    while (m->requestor == None && !m->waitingSaves.empty()) {
        // Copied, because the erase below destroys the queued element.
        const XSelectionRequestEvent req = m->waitingSaves.front();
        m->waitingSaves.erase(m->waitingSaves.begin());
        if (!m->contents.empty() || !ClipboardStartSave(m, req.requestor, req.property, req.time))
            ClipboardReply(m, req, false);
    }
}

void ClipboardHandleManagerRequest(ClipboardManager* m, const XSelectionRequestEvent& req) {
    const ClipboardAtoms& a = m->atoms;
    // Obsolete requestors name no property: the target is used.
    const Atom prop = req.property != None ? req.property : req.target;
    if (req.target == a.saveTargets) {
        // A request that comes while another is pending waits for its turn.
        if (m->requestor != None && req.requestor != m->requestor &&
            m->waitingSaves.size() < kMaxWaitingSaves) {
            m->waitingSaves.push_back(req);
            return;
        }
        // Reached with a save pending when the same requestor asks again or the queue is full. It
        // also refuses when contents are already held, since a new fetch would mix with them.
        if (m->requestor != None || !m->contents.empty()) {
            ClipboardReply(m, req, false);
            return;
        }
        if (!ClipboardStartSave(m, req.requestor, req.property, req.time))
            ClipboardReply(m, req, false);
        return;
    }
    // The reply must name the property really written, which for an obsolete requestor is the
    // target atom.
    XSelectionRequestEvent answered = req;
    answered.property = prop;
    if (req.target == a.timestamp) {
        // This is m->timestamp and not m->time, which changes with every save.
        long stamp = static_cast<long>(m->timestamp);
        XErrorTrap trap(m->display);
        XChangeProperty(m->display, req.requestor, prop, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&stamp), 1);
        ClipboardReply(m, answered, true);
    } else if (req.target == a.targets) {
        long list[3] = {static_cast<long>(a.targets), static_cast<long>(a.timestamp),
                        static_cast<long>(a.saveTargets)};
        XErrorTrap trap(m->display);
        XChangeProperty(m->display, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list), 3);
        ClipboardReply(m, answered, true);
    } else {
        ClipboardReply(m, req, false);
    }
}

// Takes the owner's answers and tells the two stages apart by property: the target list starts the
// fetch, the MULTIPLE answer fills the entries. Anything else, including None for a refusal, ends
// the save as failed.
void ClipboardHandleFetchNotify(ClipboardManager* m, const XSelectionEvent& ev) {
    if (m->requestor == None) return;  // a late answer to a dropped save
    if (ev.property == m->atoms.targets) {
        Atom type = None;
        int format = 0;
        std::vector<unsigned char> bytes;
        unsigned long items = 0;
        // Stays empty if the answer is unreadable or not a list of atoms; Fetch then ends the save
        // as failed.
        std::vector<Atom> targets;
        if (ClipboardReadProperty(m->display, m->window, ev.property, true, &type, &format, &bytes,
                                  &items) &&
            type == XA_ATOM && format == 32) {
            for (unsigned long i = 0; i < items; ++i) {
                long v;
                std::memcpy(&v, bytes.data() + i * sizeof(long), sizeof v);
                targets.push_back(static_cast<Atom>(v));
            }
        }
        Fetch(m, targets.data(), targets.size());
    } else if (ev.property == m->atoms.multiple) {
        ReadMultiple(m, ev.time);
        CompleteFetch(m);
    } else {
        ClipboardFreeContents(m);
        ClipboardFinishSave(m, false);
    }
}

// Appends one piece of an INCR transfer. False means the property change doesn't belong to a
// transfer in progress, so the caller may treat it as something else.
bool ClipboardHandleIncomingPiece(ClipboardManager* m, const XPropertyEvent& ev) {
    if (m->requestor == None) return false;
    TargetRef content;
    for (const TargetRef& c : m->contents)
        if (c->target == ev.atom && c->type == m->atoms.incr) content = c;
    if (!content) return false;
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> piece;
    if (!ClipboardReadProperty(m->display, m->window, ev.atom, true, &type, &format, &piece,
                               nullptr))
        return true;  // the deletion's own notification, or a vanished piece
    // Each piece counts as progress and restarts the save's clock, so a long transfer isn't
    // measured from its beginning.
    m->saveStarted = ClipboardNowMs();
    // An empty piece marks the end of the transfer. Its type replaces INCR, which is what
    // StillArriving tests, so it must be set before CompleteFetch runs.
    if (piece.empty()) {
        content->type = type;
        content->format = format;
        CompleteFetch(m);
        return true;
    }
    // Tested before appending, so one target never grows past 256 MiB. Going over drops the whole
    // save, including targets that had already arrived.
    if (content->data.size() + piece.size() > kMaxIncoming) {
        LogMessage("can't realloc data");
        ClipboardFreeContents(m);
        ClipboardFinishSave(m, false);
        return true;
    }
    content->data.insert(content->data.end(), piece.begin(), piece.end());
    return true;
}
