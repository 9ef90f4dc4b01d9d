// Calls whose answer comes later: the request is sent at once, and the
// reply, an error reply or the end of the call's time is handed to the
// caller's function from zor_dbus_dispatch, which the main loop runs when
// a connection with calls under way is readable or a call's time is up.
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zordbus.h"
#include "zordbus/bus.h"

namespace {

struct PendingCall {
    DBusConnection* bus = nullptr;
    DBusPendingCall* call = nullptr;  // null: failed before it was sent
    long deadline = 0;
    ZorBusReplyFunc func = nullptr;
    void* data = nullptr;
    std::string error;
};

// Kept for the whole run: calls still under way at exit stay unanswered,
// and what they hold is not torn down under their callers' feet.
std::vector<PendingCall*>& gPending = *new std::vector<PendingCall*>;

void Release(PendingCall* p) {
    if (p->call) dbus_pending_call_unref(p->call);
    if (p->bus) dbus_connection_unref(p->bus);
    delete p;
}

long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Reads and writes what the connection has without waiting, and dispatches
// what came (replies complete their calls).
void Pump(DBusConnection* bus) {
    if (!dbus_connection_get_is_connected(bus)) return;
    dbus_connection_read_write(bus, 0);
    while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

// The answer of a finished call, or false while it is still under way.
bool TakeAnswer(PendingCall* p, long now, DBusMessage** reply, std::string* error) {
    *reply = nullptr;
    if (!p->call) {
        *error = p->error;
        return true;
    }
    if (dbus_pending_call_get_completed(p->call)) {
        DBusMessage* r = dbus_pending_call_steal_reply(p->call);
        DBusError err;
        dbus_error_init(&err);
        if (!r) {
            *error = "no reply";
        } else if (dbus_set_error_from_message(&err, r)) {
            *error = err.message ? err.message : (err.name ? err.name : "error reply");
            dbus_message_unref(r);
        } else {
            *reply = r;
        }
        dbus_error_free(&err);
        return true;
    }
    if (now >= p->deadline || !dbus_connection_get_is_connected(p->bus)) {
        dbus_pending_call_cancel(p->call);
        *error = now >= p->deadline ? "no reply" : "disconnected";
        return true;
    }
    return false;
}

}  // namespace

void ZorBusCallAsync(DBusConnection* bus, DBusMessage* msg, int timeoutMs, ZorBusReplyFunc func,
                     void* data) {
    auto* p = new PendingCall;
    p->bus = bus;
    p->func = func;
    p->data = data;
    p->deadline = NowMs() + std::max(timeoutMs, 1);
    if (!msg) {
        p->error = "out of memory";
    } else if (!bus) {
        p->error = "no bus";
    } else if (!dbus_connection_send_with_reply(bus, msg, &p->call, timeoutMs) || !p->call) {
        p->call = nullptr;
        p->error = "not sent";
    }
    if (msg) dbus_message_unref(msg);
    if (bus) dbus_connection_ref(bus);
    gPending.push_back(p);
    // Out now, without waiting for the peer.
    if (p->call) Pump(bus);
}

void ZorBusFailLater(const char* error, ZorBusReplyFunc func, void* data) {
    auto* p = new PendingCall;
    p->func = func;
    p->data = data;
    p->error = error ? error : "failed";
    gPending.push_back(p);
}

int zor_dbus_pending_calls() { return static_cast<int>(gPending.size()); }

int zor_dbus_watch_fds(int* fds, int max) {
    int n = 0;
    for (const PendingCall* p : gPending) {
        int fd = -1;
        if (!p->call || !dbus_connection_get_unix_fd(p->bus, &fd) || fd < 0) continue;
        if (std::find(fds, fds + n, fd) != fds + n) continue;
        if (n < max) fds[n++] = fd;
    }
    return n;
}

long zor_dbus_next_due_ms() {
    if (gPending.empty()) return -1;
    const long now = NowMs();
    long due = -1;
    for (const PendingCall* p : gPending) {
        long left = 0;
        // A call that failed at once, or a request not yet all written, is
        // looked at again soon.
        if (p->call && !dbus_pending_call_get_completed(p->call))
            left = dbus_connection_has_messages_to_send(p->bus) ? std::min(10L, p->deadline - now)
                                                                : p->deadline - now;
        left = std::max(0L, left);
        if (due < 0 || left < due) due = left;
    }
    return due;
}

void zor_dbus_dispatch() {
    if (gPending.empty()) return;
    std::vector<DBusConnection*> buses;
    for (const PendingCall* p : gPending)
        if (p->call && std::find(buses.begin(), buses.end(), p->bus) == buses.end())
            buses.push_back(p->bus);
    for (DBusConnection* bus : buses) Pump(bus);
    // The answers are taken off the list before any is handed on: a
    // function may start new calls.
    const long now = NowMs();
    std::vector<PendingCall*> done;
    std::vector<DBusMessage*> replies;
    std::vector<std::string> errors;
    for (auto it = gPending.begin(); it != gPending.end();) {
        DBusMessage* reply = nullptr;
        std::string error;
        if (!TakeAnswer(*it, now, &reply, &error)) {
            ++it;
            continue;
        }
        done.push_back(*it);
        replies.push_back(reply);
        errors.push_back(error);
        it = gPending.erase(it);
    }
    for (size_t i = 0; i < done.size(); ++i) {
        PendingCall* p = done[i];
        if (p->func) p->func(replies[i], replies[i] ? nullptr : errors[i].c_str(), p->data);
        if (replies[i]) dbus_message_unref(replies[i]);
        Release(p);
    }
}
