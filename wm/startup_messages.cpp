/*
 * Joins the 20-byte client-message pieces of start-up notification texts, and cuts texts into such
 * pieces for sending. HandleStartupInfoMessage hands arriving pieces to TakeStartupPiece, which
 * keeps unfinished texts in gStartupMessages, keyed by the sending window. A piece with a NUL
 * completes its text; the ID in it then leads to a launch record, and the busy state ends when
 * that record's pid is the last launched one. Launch records are purged by age after a completed
 * or an overgrown message. The launcher reaches the sending side through a function pointer set
 * during static initialisation.
 */
#include "wm/startup_messages.h"

#include <cstring>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/globals.h"
#include "core/launch_record.h"
#include "core/log.h"
#include "core/startup_notify.h"
#include "wm/atoms.h"

List<StartupMessage> gStartupMessages;

namespace {

// The bytes of a piece up to its first NUL (at most 20).
size_t PieceLength(const char data[20]) {
    const void* nul = std::memchr(data, 0, 20);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : 20;
}

ListNode<StartupMessage>* FindPending(List<StartupMessage>& pending, Window sender) {
    for (ListNode<StartupMessage>* n = pending.head; n; n = n->next)
        if (n->item && n->item->sender == sender) return n;
    return nullptr;
}

// Frees the message as well as unlinking it, so its text must be copied out before this call.
void Drop(List<StartupMessage>& pending, ListNode<StartupMessage>* n) {
    StartupMessage* m = n->item;
    pending.Unlink(n);
    delete m;
}

// An HourGlassTime of 15000 gives an age of 15; zero or a negative value gives 30.
int PurgeAge() { return HourGlassTime < 1 ? 30 : HourGlassTime / 1000; }

}  // namespace

StartupPiece TakeStartupPiece(List<StartupMessage>& pending, bool first, Window sender,
                              const char data[20], std::string* text) {
    const size_t len = PieceLength(data);
    StartupMessage* m = nullptr;
    ListNode<StartupMessage>* node = nullptr;
    if (first) {
        // Other kinds of message are turned away before anything is stored or dropped.
        if (std::strncmp(data, "remove:", 7) != 0 && std::strncmp(data, "change:", 7) != 0)
            return StartupPiece::Ignored;
        // A sender starts a new message: its unfinished one is given up, and
        // so is the oldest one of all when too many are waiting.
        if (ListNode<StartupMessage>* old = FindPending(pending, sender)) Drop(pending, old);
        while (pending.count >= kMaxPendingStartupMessages && pending.head)
            Drop(pending, pending.head);
        m = new StartupMessage;
        // The new record's text is uninitialised; the NUL written after this copy is what lets
        // strlen find the end when the next piece comes.
        std::memcpy(m->text, data, len);
        m->text[len] = '\0';
        m->sender = sender;
        node = pending.InsertTail(m);
    } else {
        node = FindPending(pending, sender);
        if (!node) return StartupPiece::Ignored;
        m = node->item;
        size_t have = std::strlen(m->text);
        // A waiting text is a multiple of 20 long, since a shorter piece would have ended it. At
        // 4060 the sum is 4081 and the piece fits; at 4080 it is 4101, above 4095, and the message
        // is dropped even if this piece holds only the NUL.
        if (have + 21 > sizeof m->text - 1) {
            Drop(pending, node);
            return StartupPiece::Dropped;
        }
        std::memcpy(m->text + have, data, len);
        m->text[have + len] = '\0';
    }
    // A text of exactly 20 characters stays pending here until a second piece brings its NUL.
    if (len == 20) return StartupPiece::Pending;
    if (text) *text = m->text;
    Drop(pending, node);
    return StartupPiece::Complete;
}

std::string StartupMessageId(const std::string& text) {
    // In "remove: ID=app_7 X=1" the key is found at 8, so the value starts at 11 and ends before
    // the blank at 16: "app_7".
    size_t at = text.find("ID=");
    if (at == std::string::npos) return "";
    size_t start = at + 3;
    size_t end = text.find_first_of(" \t", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void HandleStartupInfoMessage(const XClientMessageEvent* ev) {
    if (!ev || ev->format != 8) return;
    const bool first = ev->message_type == XA_NET_STARTUP_INFO_BEGIN;
    if (!first && ev->message_type != XA_NET_STARTUP_INFO) return;
    std::string text;
    StartupPiece r = TakeStartupPiece(gStartupMessages, first, ev->window, ev->data.b, &text);
    if (r == StartupPiece::Dropped) {
        PurgeLaunchRecords(PurgeAge());
        return;
    }
    if (r != StartupPiece::Complete) return;
    std::string id = StartupMessageId(text);
    if (!id.empty()) {
        LaunchRecord* rec = FindLaunchRecordById(id.c_str());
        // The lower bound keeps a last pid of 0 from matching a record whose pid is 0 too.
        if (rec && gLastLaunchPid >= 1 && gLastLaunchPid == rec->pid) ClearBusyState();
    }
    PurgeLaunchRecords(PurgeAge());
}

void ClearStartupMessages() {
    while (gStartupMessages.head) Drop(gStartupMessages, gStartupMessages.head);
}

namespace {
// Unfinished messages are freed at exit (destroyed before the list itself).
struct PendingCleanup {
    // Statics of one source file are destroyed in reverse order of definition, so this object must
    // stay below gStartupMessages.
    ~PendingCleanup() { ClearStartupMessages(); }
} gPendingCleanup;
}  // namespace

Window BroadcastStartupInfo(Atom first, Atom next, const char* text) {
    if (!gDisplay || !text) return 0;
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.event_mask = PropertyChangeMask | StructureNotifyMask;
    Window w = XCreateWindow(gDisplay, gRoot, -100, -100, 1, 1, 0, CopyFromParent, CopyFromParent,
                             CopyFromParent, CWOverrideRedirect | CWEventMask, &attrs);
    // The NUL is counted in, because it is what tells the receiver that the text has ended: 20
    // characters make 21 bytes and thus two pieces.
    const size_t len = std::strlen(text) + 1;
    for (size_t off = 0; off < len; off += 20) {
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
    // The server handles requests in order, so the pieces are sent before the window goes. Its id
    // only serves to tell this message's pieces from those of other senders.
    XDestroyWindow(gDisplay, w);
    XFlush(gDisplay);
    return w;
}

// The launcher announces its programs through this module.
static void SendLaunchInfo(const char* text) {
    BroadcastStartupInfo(XA_NET_STARTUP_INFO_BEGIN, XA_NET_STARTUP_INFO, text);
}
static const bool kAnnouncesLaunches = (gStartupInfoSender = SendLaunchInfo, true);
