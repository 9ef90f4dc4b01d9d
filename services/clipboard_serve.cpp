// Serving the stored clipboard: whole for small data, in INCR pieces for
// large ones; transfers whose requestor died or stopped reading are dropped.
#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>

#include "core/callback.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "services/clipboard_state.h"

namespace {

// A transfer that made no progress for this long is dropped, and so is a
// save whose owner stopped answering.
constexpr long kStalledSeconds = 30;
// In milliseconds, to be compared with ClipboardNowMs; the stall limit above is in seconds and
// goes with ClipboardNow.
constexpr long kSaveLimitMs = 3000;
// With a check every 5 s, a transfer that stalls is dropped roughly 30 to 35 s after its last
// step.
constexpr uint64_t kStallCheckMs = 5000;

// The pointer leads into contents and is valid until that list changes. For duplicate targets the
// first entry wins.
const TargetRef* FindContent(const ClipboardManager* m, Atom target) {
    for (const TargetRef& c : m->contents)
        if (c->target == target) return &c;
    return nullptr;
}

// Writes one conversion's answer; false when it is refused.
bool Convert(ClipboardManager* m, Window requestor, IncrConversion* conv) {
    Display* dpy = m->display;
    // A property of None is also how ClipboardServeRequest has a nested MULTIPLE refused.
    if (conv->property == None) return false;
    if (conv->target == m->atoms.targets) {
        // Built as long because Xlib expects that for format 32. Two stored targets give a list of
        // four.
        std::vector<long> list = {static_cast<long>(m->atoms.targets),
                                  static_cast<long>(m->atoms.multiple)};
        for (const TargetRef& c : m->contents) list.push_back(static_cast<long>(c->target));
        XErrorTrap trap(dpy);
        XChangeProperty(dpy, requestor, conv->property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()),
                        static_cast<int>(list.size()));
        return true;
    }
    const TargetRef* found = FindContent(m, conv->target);
    // Sending stored data under the type INCR would make the requestor wait for pieces that do not
    // come.
    if (!found || (*found)->type == m->atoms.incr) return false;
    const TargetRef& c = *found;
    const size_t unit = ClipboardItemBytes(c->format);
    if (unit == 0) return false;
    // Xlib counts items, not bytes: 4096 bytes of format 32 are 512 items where long has 8 bytes.
    const size_t items = c->data.size() / unit;
    // Shares the stored data, so a long transfer can go on after the manager's contents have been
    // replaced or freed.
    conv->data = c;
    if (c->data.size() <= m->threshold) {
        XErrorTrap trap(dpy);
        XChangeProperty(dpy, requestor, conv->property, c->type, c->format, PropModeReplace,
                        c->data.data(), static_cast<int>(items));
        return true;
    }
    // Selected before the INCR property is written, or a quick requestor could delete it unnoticed
    // and the transfer would hang. StructureNotifyMask brings the DestroyNotify that drops the
    // transfer if the window dies.
    if (!ClipboardAddEventMask(dpy, requestor, PropertyChangeMask | StructureNotifyMask))
        return false;
    long count = static_cast<long>(items);
    XErrorTrap trap(dpy);
    XChangeProperty(dpy, requestor, conv->property, m->atoms.incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&count), 1);
    // An offset of 0 marks the conversion as incremental; ClipboardServeRequest takes a negative
    // one as already answered in full.
    conv->offset = 0;
    conv->lastStep = ClipboardNow();
    return true;
}

void CheckStalledTimer(void* arg) {
    auto* m = static_cast<ClipboardManager*>(arg);
    // Cleared first, or ClipboardArmStallTimer would think a timer is still running and the checks
    // would stop. Once no transfer is left it is not armed again.
    m->timerSet = false;
    ClipboardCheckStalled(m);
    ClipboardArmStallTimer(m);
}

void SaveLimitTimer(void* arg) {
    auto* m = static_cast<ClipboardManager*>(arg);
    m->saveTimerSet = false;
    if (m->requestor == None) return;
    // The timer may have been armed for an earlier save. If it was set at 0 ms and the current
    // save began at 2000, it fires at 3000 with 1000 ms elapsed and is armed again for the other
    // 2000.
    if (ClipboardNowMs() - m->saveStarted < kSaveLimitMs) {
        ClipboardArmSaveLimit(m);
        return;
    }
    LogMessage("Clipboard manager: no answer from the clipboard owner, save dropped");
    ClipboardFreeContents(m);  // only a save in progress holds them
    ClipboardFinishSave(m, false);
}

void NextSaveTimer(void* arg) {
    auto* m = static_cast<ClipboardManager*>(arg);
    // Cleared before the start, so that a save ending at once can schedule the one after it.
    m->nextSaveSet = false;
    ClipboardStartNextSave(m);
}

}  // namespace

// Handles single and MULTIPLE requests alike, as a list of conversions. The properties are written
// first, then the requestor is notified, and last the large transfers are queued for
// ClipboardHandleSendStep.
void ClipboardServeRequest(ClipboardManager* m, const XSelectionRequestEvent& req) {
    std::vector<IncrConversion> convs;
    std::vector<long> pairs;
    const bool multiple = req.target == m->atoms.multiple;
    if (multiple) {
        Atom type = None;
        int format = 0;
        std::vector<unsigned char> bytes;
        unsigned long items = 0;
        // The pairs are read from the requestor's property, so MULTIPLE without one, or with less
        // than one full pair, is refused as a whole.
        if (req.property == None ||
            !ClipboardReadProperty(m->display, req.requestor, req.property, false, &type, &format,
                                   &bytes, &items) ||
            format != 32 || items < 2) {
            ClipboardReply(m, req, false);
            return;
        }
        // Five items become four, that is two target and property pairs.
        pairs.resize(items & ~1UL);  // a trailing odd item is ignored
        std::memcpy(pairs.data(), bytes.data(), pairs.size() * sizeof(long));
        for (size_t i = 0; i < pairs.size(); i += 2) {
            IncrConversion c;
            c.target = static_cast<Atom>(pairs[i]);
            c.property = static_cast<Atom>(pairs[i + 1]);
            c.requestor = req.requestor;
            convs.push_back(c);
        }
    } else {
        IncrConversion c;
        c.target = req.target;
        // Older clients may name no property; the target atom then serves as the property name, as
        // the ICCCM asks.
        c.property = req.property != None ? req.property : req.target;
        c.requestor = req.requestor;
        convs.push_back(c);
    }
    bool any = false;
    for (size_t i = 0; i < convs.size(); ++i) {
        if (multiple && convs[i].target == m->atoms.multiple) convs[i].property = None;
        if (!Convert(m, req.requestor, &convs[i])) {
            // None keeps the conversion out of the queue below. In a MULTIPLE request it also goes
            // back into the pair list, which tells the requestor which conversion failed.
            convs[i].property = None;
            if (multiple) pairs[2 * i + 1] = None;
        } else {
            any = true;
        }
    }
    // A MULTIPLE request is still answered as successful when no pair could be converted, since
    // the outcome stands in the pairs themselves.
    if (!multiple && !any) {
        ClipboardReply(m, req, false);
        return;
    }
    if (multiple) {
        XErrorTrap trap(m->display);
        XChangeProperty(m->display, req.requestor, req.property, m->atoms.atomPair, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(pairs.data()),
                        static_cast<int>(pairs.size()));
    }
    // The reply has to name the property that was really written, so the fallback from above is
    // repeated on a copy.
    XSelectionRequestEvent answered = req;
    if (answered.property == None) answered.property = req.target;
    ClipboardReply(m, answered, true);
    for (IncrConversion& c : convs) {
        // Refused conversions and those sent whole need no further steps.
        if (c.offset < 0 || c.property == None) continue;
        // A new request for the same property restarts the transfer.
        for (auto it = m->conversions.begin(); it != m->conversions.end();)
            if (it->requestor == c.requestor && it->property == c.property)
                it = m->conversions.erase(it);
            else
                ++it;
        m->conversions.push_back(std::move(c));
    }
    if (!m->conversions.empty()) ClipboardArmStallTimer(m);
}

// Sends one piece for each deletion by the requestor. With a threshold of 262144, 600000 bytes go
// out as 262144, 262144 and 75712, and a fourth deletion brings the empty piece that ends the
// transfer.
bool ClipboardHandleSendStep(ClipboardManager* m, const XPropertyEvent& ev) {
    for (auto it = m->conversions.begin(); it != m->conversions.end(); ++it) {
        if (it->requestor != ev.window || it->property != ev.atom) continue;
        const TargetData& d = *it->data;
        const size_t unit = ClipboardItemBytes(d.format);
        const size_t offset = static_cast<size_t>(it->offset);
        // Zero once the data is used up or the format is unknown. The property is still written
        // then, with no items, because that is the end mark of INCR.
        const size_t piece = unit == 0 || offset >= d.data.size()
                                 ? 0
                                 : std::min(m->threshold, d.data.size() - offset);
        bool failed;
        {
            // The requestor's window can vanish before the write arrives; the trap turns that
            // error into a failed step.
            XErrorTrap trap(m->display);
            XChangeProperty(m->display, ev.window, ev.atom, d.type, d.format, PropModeAppend,
                            d.data.data() + offset, static_cast<int>(unit ? piece / unit : 0));
            failed = trap.Failed(false);
        }
        it->offset += static_cast<long>(piece);
        it->lastStep = ClipboardNow();
        // Dropped after the empty piece, not after the last full one, so that the end mark is
        // still sent. Erasing invalidates the iterator and may free the data, hence the return
        // right after.
        if (piece == 0 || failed) m->conversions.erase(it);
        return true;
    }
    return false;
}

// One window can have several transfers under different properties, so the search goes on after a
// match.
void ClipboardDropConversionsOf(ClipboardManager* m, Window requestor) {
    for (auto it = m->conversions.begin(); it != m->conversions.end();)
        if (it->requestor == requestor)
            it = m->conversions.erase(it);
        else
            ++it;
}

// lastStep is renewed with each piece sent, so a slow but steady requestor is kept however long
// the whole transfer takes.
void ClipboardCheckStalled(ClipboardManager* m) {
    const long now = ClipboardNow();
    for (auto it = m->conversions.begin(); it != m->conversions.end();)
        if (now - it->lastStep >= kStalledSeconds)
            it = m->conversions.erase(it);
        else
            ++it;
}

// Keeps at most one check pending and none while nothing is being sent, so it may be called after
// every request.
void ClipboardArmStallTimer(ClipboardManager* m) {
    if (m->timerSet || !gTimer || m->conversions.empty()) return;
    gTimer->SetTimeout(kStallCheckMs, new GlobalCallbackWithArg(CheckStalledTimer, m));
    m->timerSet = true;
}

void ClipboardArmSaveLimit(ClipboardManager* m) {
    if (m->saveTimerSet || !gTimer || m->requestor == None) return;
    const long left = kSaveLimitMs - (ClipboardNowMs() - m->saveStarted);
    // An overdue save gives a value of zero or less, which would become a huge delay once cast to
    // unsigned; it is raised to 1 ms instead.
    gTimer->SetTimeout(static_cast<uint64_t>(std::max(left, 1L)),
                       new GlobalCallbackWithArg(SaveLimitTimer, m));
    m->saveTimerSet = true;
}

// Does nothing when no save waits or one is already scheduled. Without a timer the next save
// starts directly, inside the caller.
void ClipboardServeNextSave(ClipboardManager* m) {
    if (m->nextSaveSet || m->waitingSaves.empty()) return;
    if (!gTimer) {
        ClipboardStartNextSave(m);
        return;
    }
    // From the main loop: the handler that ended the last save finishes first.
    gTimer->SetTimeout(1, new GlobalCallbackWithArg(NextSaveTimer, m));
    m->nextSaveSet = true;
}

// Both callbacks carry m, so this has to run before the manager is deleted. The flags tell which
// of them are pending.
void ClipboardCancelSaveTimers(ClipboardManager* m) {
    if (!gTimer) return;
    if (m->saveTimerSet) gTimer->ResetTimeout(new GlobalCallbackWithArg(SaveLimitTimer, m));
    if (m->nextSaveSet) gTimer->ResetTimeout(new GlobalCallbackWithArg(NextSaveTimer, m));
    m->saveTimerSet = m->nextSaveSet = false;
}

// Also called from ClipboardManagerDestroy, as the callback would otherwise fire with a pointer to
// a deleted manager.
void ClipboardCancelStallTimer(ClipboardManager* m) {
    if (gTimer) gTimer->ResetTimeout(new GlobalCallbackWithArg(CheckStalledTimer, m));
    m->timerSet = false;
}
