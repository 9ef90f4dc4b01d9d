/*
 * Puts the screen saver on D-Bus: it takes the saver names on the session bus, announces state
 * changes there, and asks for ConsoleKit and UPower signals on the system bus. libdbus hands over
 * its watches and time-outs through callbacks, which keep them in one list per bus and in gTimer;
 * socket events and expired time-outs then come back through the Handle methods, which pass them
 * on and take lost connections. A loss seen while messages are dispatched is only flagged, and the
 * connection is closed afterwards and retried by timer. The session bus is required and the system
 * bus is optional. Connect must succeed before Acquire, which ends in Register.
 */
#include "services/screen_saver_dbus.h"

#include <cstdlib>
#include <cstring>

#include "core/callback.h"
#include "core/log.h"
#include "core/timer.h"
#include "services/screen_saver.h"

namespace {

constexpr uint64_t kReconnectMs = 10000;
// Bounds the wait for the session query: past it, libdbus completes the call with an error reply.
constexpr int kConsoleKitTimeoutMs = 2000;

// The order matters: SetActive pairs each path with the interface at the same index.
const char* const kPaths[3] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver",
                               "/org/gnome/ScreenSaver"};

// Guards the callbacks that get raw pointers from libdbus or the timer: a null is reported and the
// caller backs out.
bool Report(const void* p) {
    if (p) return true;
    AssertFailed("screen_saver_dbus", 0);
    return false;
}

// Returns the node, not the entry, because RemoveWatchFrom needs it for unlinking.
ListNode<DBusWatchEntry>* FindNode(List<DBusWatchEntry>& list, DBusWatch* w) {
    for (ListNode<DBusWatchEntry>* n = list.head; n; n = n->next)
        if (n->item && n->item->watch == w) return n;
    return nullptr;
}

// The lists hold enabled watches. A disabled one is skipped yet still answered with TRUE, since
// FALSE would tell libdbus that memory ran out; ToggleWatchIn adds it once it is enabled. The
// search keeps a watch from being listed twice.
dbus_bool_t AddWatchTo(List<DBusWatchEntry>& list, DBusWatch* w) {
    if (dbus_watch_get_enabled(w) && !FindNode(list, w)) list.InsertTail(new DBusWatchEntry{w});
    return TRUE;
}

void RemoveWatchFrom(List<DBusWatchEntry>& list, DBusWatch* w) {
    if (ListNode<DBusWatchEntry>* n = FindNode(list, w)) {
        // The entry is read out before its node is unlinked, then freed here. The DBusWatch inside
        // belongs to libdbus and is left alone.
        DBusWatchEntry* e = n->item;
        list.Unlink(n);
        delete e;
    }
}

void ToggleWatchIn(List<DBusWatchEntry>& list, DBusWatch* w) {
    if (dbus_watch_get_enabled(w))
        AddWatchTo(list, w);
    else
        RemoveWatchFrom(list, w);
}

dbus_bool_t AddSessionWatch(DBusWatch* w, void* data) {
    if (!Report(w) || !Report(data)) return FALSE;
    return AddWatchTo(static_cast<ScreenSaverDBus*>(data)->sessionWatches, w);
}
void RemoveSessionWatch(DBusWatch* w, void* data) {
    if (Report(w) && Report(data))
        RemoveWatchFrom(static_cast<ScreenSaverDBus*>(data)->sessionWatches, w);
}
void ToggleSessionWatch(DBusWatch* w, void* data) {
    if (Report(w) && Report(data))
        ToggleWatchIn(static_cast<ScreenSaverDBus*>(data)->sessionWatches, w);
}
dbus_bool_t AddSystemWatch(DBusWatch* w, void* data) {
    if (!Report(w) || !Report(data)) return FALSE;
    return AddWatchTo(static_cast<ScreenSaverDBus*>(data)->systemWatches, w);
}
void RemoveSystemWatch(DBusWatch* w, void* data) {
    if (Report(w) && Report(data))
        RemoveWatchFrom(static_cast<ScreenSaverDBus*>(data)->systemWatches, w);
}
void ToggleSystemWatch(DBusWatch* w, void* data) {
    if (Report(w) && Report(data))
        ToggleWatchIn(static_cast<ScreenSaverDBus*>(data)->systemWatches, w);
}

// A time-out may complete a call (its error reply): the messages it queued
// are dispatched at once.
void OnTimeout(void* data) {
    if (!Report(data)) return;
    auto* t = static_cast<DBusTimeout*>(data);
    // The owner is read before the time-out is handled, because handling can finish the call and
    // remove the time-out with it.
    auto* owner = static_cast<ScreenSaverDBus*>(dbus_timeout_get_data(t));
    dbus_timeout_handle(t);
    if (owner) ScreenSaverDBus::HandleTimedOut(owner);
}

dbus_bool_t AddTimeout(DBusTimeout* t, void* owner) {
    if (!Report(t)) return FALSE;
    // The timer callback receives just the time-out, so the owner travels as its data for
    // OnTimeout to find.
    dbus_timeout_set_data(t, owner, nullptr);
    if (dbus_timeout_get_enabled(t) && gTimer)
        gTimer->SetTimeout(static_cast<uint64_t>(dbus_timeout_get_interval(t)),
                           new GlobalCallbackWithArg(OnTimeout, t));
    return TRUE;
}
void RemoveTimeout(DBusTimeout* t, void*) {
    if (Report(t) && gTimer) gTimer->ResetTimeout(new GlobalCallbackWithArg(OnTimeout, t));
}
void ToggleTimeout(DBusTimeout* t, void* data) {
    if (!Report(t)) return;
    // Dropping the old timer first makes a changed interval take effect and avoids two timers for
    // one time-out.
    RemoveTimeout(t, data);
    if (dbus_timeout_get_enabled(t)) AddTimeout(t, data);
}

DBusHandlerResult MessageThunk(DBusConnection* c, DBusMessage* m, void* data) {
    if (!Report(data)) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    return static_cast<ScreenSaverDBus*>(data)->HandleMessage(c, m);
}
DBusHandlerResult SessionFilter(DBusConnection*, DBusMessage* m, void* data) {
    if (!Report(data)) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    return static_cast<ScreenSaverDBus*>(data)->HandleSessionSignal(m);
}
DBusHandlerResult SystemFilter(DBusConnection*, DBusMessage* m, void* data) {
    if (!Report(data)) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    return static_cast<ScreenSaverDBus*>(data)->HandleSystemSignal(m);
}

void ReconnectThunk(void* data) {
    if (Report(data)) static_cast<ScreenSaverDBus*>(data)->OnReconnect();
}

// A private connection to one bus, not closed by libdbus when the bus goes.
DBusConnection* OpenBus(DBusBusType type, const char* what) {
    DBusError err;
    dbus_error_init(&err);
    // A private connection is shared with no other user of libdbus in the process, so CloseBus may
    // close it without cutting anyone else off.
    DBusConnection* c = dbus_bus_get_private(type, &err);
    if (!c) {
        if (dbus_error_is_set(&err))
            LogMessage("couldn't connect to %s bus: %s", what, err.message);
        dbus_error_free(&err);
        return nullptr;
    }
    // By default libdbus ends the whole process when such a connection is lost. With that off, the
    // loss arrives as a Disconnected signal and can be answered with a retry.
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

void CloseBus(DBusConnection*& c) {
    if (!c) return;
    // Clearing the functions makes libdbus call the old remove callbacks for what is left, so this
    // must happen while the owner and its lists still exist.
    dbus_connection_set_watch_functions(c, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_timeout_functions(c, nullptr, nullptr, nullptr, nullptr, nullptr);
    // libdbus requires a private connection to be closed before its last reference is dropped.
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
}

// libdbus itself makes this signal inside the process when a connection ends, hence the local
// interface and path.
bool IsLocalDisconnected(DBusMessage* m) {
    return dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected") &&
           dbus_message_has_path(m, DBUS_PATH_LOCAL);
}

}  // namespace

ScreenSaverDBus::ScreenSaverDBus() {
    connected = Connect();
    if (connected && system) QueryConsoleKitSession();
}

ScreenSaverDBus::~ScreenSaverDBus() {
    // This also cancels a pending ConsoleKit query, whose callback holds a pointer to this object.
    Disconnect(0);
    free(ckSessionPath);
    ckSessionPath = nullptr;
    inhibitors.clear();
}

// May be called again after a loss: it opens just the connection that is missing. The result
// depends on the session bus alone, so a machine without a system bus still gets the saver
// service.
bool ScreenSaverDBus::Connect() {
    if (!session) {
        session = OpenBus(DBUS_BUS_SESSION, "session");
        if (!session) return false;
        dbus_connection_set_watch_functions(session, AddSessionWatch, RemoveSessionWatch,
                                            ToggleSessionWatch, this, nullptr);
        dbus_connection_set_timeout_functions(session, AddTimeout, RemoveTimeout, ToggleTimeout,
                                              this, nullptr);
    }
    if (!system) {
        system = OpenBus(DBUS_BUS_SYSTEM, "system");
        if (system) {
            dbus_connection_set_watch_functions(system, AddSystemWatch, RemoveSystemWatch,
                                                ToggleSystemWatch, this, nullptr);
            dbus_connection_set_timeout_functions(system, AddTimeout, RemoveTimeout, ToggleTimeout,
                                                  this, nullptr);
        }
    }
    return true;
}

void ScreenSaverDBus::QueryConsoleKitSession() {
    if (!system) {
        LogMessage("No connection to the system bus");
        return;
    }
    DBusMessage* m = dbus_message_new_method_call(
        "org.freedesktop.ConsoleKit", "/org/freedesktop/ConsoleKit/Manager",
        "org.freedesktop.ConsoleKit.Manager", "GetCurrentSession");
    if (!m) {
        LogMessage("Couldn't allocate the dbus message");
        return;
    }
    // An older query is dropped first, so ckQuery never has to stand for two calls.
    CancelConsoleKitQuery();
    DBusPendingCall* call = nullptr;
    // The call is sent without waiting; the reply comes later through OnConsoleKitReply.
    const bool sent = dbus_connection_send_with_reply(system, m, &call, kConsoleKitTimeoutMs);
    dbus_message_unref(m);
    // On a closed connection libdbus can report success and still leave the call null, so both are
    // checked.
    if (!sent || !call) {
        LogMessage("Couldn't allocate the dbus message");
        return;
    }
    if (!dbus_pending_call_set_notify(call, OnConsoleKitReply, this, nullptr)) {
        dbus_pending_call_cancel(call);
        dbus_pending_call_unref(call);
        return;
    }
    // This must be set before the direct call below, because OnConsoleKitReply ignores a call that
    // isn't the current ckQuery.
    ckQuery = call;
    // An answer that came already is taken now.
    if (dbus_pending_call_get_completed(call)) OnConsoleKitReply(call, this);
}

void ScreenSaverDBus::CancelConsoleKitQuery() {
    if (!ckQuery) return;
    dbus_pending_call_cancel(ckQuery);
    dbus_pending_call_unref(ckQuery);
    ckQuery = nullptr;
}

void ScreenSaverDBus::OnConsoleKitReply(DBusPendingCall* call, void* data) {
    auto* s = static_cast<ScreenSaverDBus*>(data);
    // Ignores a call that was replaced, and a second delivery of one already taken, since ckQuery
    // is cleared on the first.
    if (!s || s->ckQuery != call) return;
    s->ckQuery = nullptr;
    // Stealing hands the reply to this function, which must unref it at the end. The unref of the
    // call gives up the reference that ckQuery held.
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    dbus_pending_call_unref(call);
    if (!reply) return;
    DBusError err;
    dbus_error_init(&err);
    const char* path = nullptr;
    if (dbus_set_error_from_message(&err, reply)) {
        LogMessage("query_session_id()->GetCurrentSession of CK: %s raised:\n %s\n",
                   err.name ? err.name : "", err.message ? err.message : "");
        dbus_error_free(&err);
    } else if (dbus_message_get_args(reply, &err, DBUS_TYPE_OBJECT_PATH, &path,
                                     DBUS_TYPE_INVALID) &&
               path) {
        free(s->ckSessionPath);
        // The path points into the reply's memory, so it is copied before the reply is released.
        s->ckSessionPath = strdup(path);
    } else {
        LogMessage("query_session_id()->dbus_message_get_args() of CK: %s raised:\n %s\n",
                   err.name ? err.name : "", err.message ? err.message : "");
        dbus_error_free(&err);
    }
    dbus_message_unref(reply);
}

bool ScreenSaverDBus::Acquire() {
    if (!session) {
        LogMessage("failed to register with the message bus");
        return false;
    }
    if (!dbus_connection_get_is_connected(session)) {
        LogMessage("not connected to the message bus");
        return false;
    }
    DBusError err;
    dbus_error_init(&err);
    // Either name in use means another saver serves this session. A query that fails counts as not
    // owned; the name requests in Register then settle the matter.
    if (dbus_bus_name_has_owner(session, "org.freedesktop.ScreenSaver", nullptr) ||
        dbus_bus_name_has_owner(session, "org.gnome.ScreenSaver", nullptr)) {
        LogMessage("screensaver already running in this session due to dbus_bus_name_has_owner()");
        return false;
    }
    return Register();
}

bool ScreenSaverDBus::Register() {
    static const DBusObjectPathVTable vtable = {nullptr, MessageThunk, nullptr,
                                                nullptr, nullptr,      nullptr};
    // The paths are registered before the names are requested, so a client that calls as soon as a
    // name is owned finds a handler.
    for (const char* path : kPaths) {
        if (!dbus_connection_register_object_path(session, path, &vtable, this)) {
            LogMessage("out of memory registering object path");
            return false;
        }
    }
    DBusError err;
    dbus_error_init(&err);
    // Without queueing, a taken name is answered with EXISTS at once instead of leaving this
    // process in line for it.
    int r = dbus_bus_request_name(session, "org.freedesktop.ScreenSaver",
                                  DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    if (dbus_error_is_set(&err)) {
        LogMessage("%s", err.message);
        dbus_error_free(&err);
    }
    if (r == DBUS_REQUEST_NAME_REPLY_EXISTS) {
        LogMessage(
            "screensaver already running in this session due to DBUS_REQUEST_NAME_REPLY_EXISTS");
        return false;
    }
    r = dbus_bus_request_name(session, "org.gnome.ScreenSaver", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    bool failed = false;
    if (dbus_error_is_set(&err)) {
        LogMessage("%s", err.message);
        dbus_error_free(&err);
        failed = true;
    }
    if (r == DBUS_REQUEST_NAME_REPLY_EXISTS) {
        LogMessage("GNOME screensaver already running in this session");
        return false;
    }
    dbus_connection_add_filter(session, SessionFilter, this, nullptr);
    // Makes the bus report clients that come and go, which HandleSessionSignal needs to free the
    // inhibitors of one that left. With no error argument the call doesn't wait for the bus to
    // answer.
    dbus_bus_add_match(
        session,
        "type='signal',interface='org.freedesktop.DBus',sender='org.freedesktop.DBus',"
        "member='NameOwnerChanged'",
        nullptr);
    AddSystemRules();
    // OnReconnect reads this to choose between a full Acquire and adding the system rules alone.
    registered = !failed;
    return !failed;
}

// The filter and the rules belong to one connection, so a new system connection needs them again.
// Call it once per connection, or the filter would see each signal twice.
void ScreenSaverDBus::AddSystemRules() {
    if (!system) return;
    dbus_connection_add_filter(system, SystemFilter, this, nullptr);
    static const char* const rules[] = {
        "type='signal',sender='org.freedesktop.ConsoleKit',interface='org.freedesktop.ConsoleKit."
        "Session',member='Unlock'",
        "type='signal',sender='org.freedesktop.ConsoleKit',interface='org.freedesktop.ConsoleKit."
        "Session',member='Lock'",
        "type='signal',sender='org.freedesktop.ConsoleKit',interface='org.freedesktop.ConsoleKit."
        "Session',member='ActiveChanged'",
        "type='signal',sender='org.freedesktop.UPower',interface='org.freedesktop.UPower',member='"
        "Sleeping'",
        "type='signal',sender='org.freedesktop.UPower',interface='org.freedesktop.UPower',member='"
        "Resuming'",
        "type='signal',sender='org.freedesktop.UPower',interface='org.freedesktop.DBus.Properties',"
        "member='PropertiesChanged'"};
    for (const char* rule : rules) dbus_bus_add_match(system, rule, nullptr);
}

// Returns false and sends nothing when the state is unchanged. Without a session bus the new state
// is still recorded and the result is true.
bool ScreenSaverDBus::SetActive(bool value) {
    if (value == active) {
        LogMessage("Trying to set active state when already: %s", active ? "active" : "inactive");
        return false;
    }
    active = value;
    activeSince = value ? time(nullptr) : 0;
    if (!session) return true;
    static const char* const ifaces[3] = {"org.freedesktop.ScreenSaver",
                                          "org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"};
    for (int i = 0; i < 3; ++i) {
        DBusMessage* sig = dbus_message_new_signal(kPaths[i], ifaces[i], "ActiveChanged");
        dbus_bool_t v = value ? TRUE : FALSE;
        // The chain stops at the first failure, so a signal that couldn't be allocated never
        // reaches the append or the send.
        bool sent = sig &&
                    dbus_message_append_args(sig, DBUS_TYPE_BOOLEAN, &v, DBUS_TYPE_INVALID) &&
                    dbus_connection_get_is_connected(session) &&
                    dbus_connection_send(session, sig, nullptr);
        if (!sent) {
            if (!dbus_connection_get_is_connected(session))
                LogMessage("Not connected to the message bus");
            LogMessage("Could not send %s signal", "ActiveChanged");
        }
        // A queued message is held by the connection, so this reference is dropped whether or not
        // the send worked.
        if (sig) dbus_message_unref(sig);
    }
    // Writes the signals out now instead of waiting for the main loop to find the socket writable.
    dbus_connection_flush(session);
    return true;
}

// The argument picks what is closed: 0 or 1 closes both buses, 2 closes the system bus alone, and
// a larger value closes neither and just resets the state.
void ScreenSaverDBus::Disconnect(int which) {
    active = false;
    activeSince = 0;
    inhibitCounter = 0;
    inhibitors.clear();
    if (gTimer) gTimer->ResetTimeout(new GlobalCallbackWithArg(ReconnectThunk, this));
    if (which < 2) {
        CloseBus(session);
        sessionWatches.Clear(true, false);
        registered = false;
    }
    if (which <= 2) {
        // The query runs over the system connection, so it is cancelled before that connection
        // closes.
        CancelConsoleKitQuery();
        CloseBus(system);
        systemWatches.Clear(true, false);
    }
}

void ScreenSaverDBus::ArmReconnect() {
    if (!gTimer) return;
    // Removing a waiting retry first keeps repeated losses from stacking up timers.
    gTimer->ResetTimeout(new GlobalCallbackWithArg(ReconnectThunk, this));
    gTimer->SetTimeout(kReconnectMs, new GlobalCallbackWithArg(ReconnectThunk, this));
}

void ScreenSaverDBus::OnReconnect() {
    // Must be read before Connect, which may fill in the system connection; the difference shows
    // whether that one is new.
    const bool hadSystem = system != nullptr;
    connected = Connect();
    if (!connected) {
        ArmReconnect();
        return;
    }
    // A bus that came back gets the names, paths, filters and rules again.
    if (!registered) {
        if (!Acquire()) LogMessage("Can't initialize dbus listener for screen saver");
    } else if (!hadSystem) {
        // The session side survived, so its names and paths still stand and just the system filter
        // and rules are added. If the system bus is still missing, this does nothing.
        AddSystemRules();
    }
}

void ScreenSaverDBus::Dispatch(DBusConnection* c) {
    if (!c) return;
    // Tells HandleTimedOut that a dispatch is under way, so a time-out firing inside a message
    // handler doesn't start a nested one.
    dispatching = true;
    // One read from the socket can bring several messages, so this goes on until the queue is
    // empty.
    while (dbus_connection_dispatch(c) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    dispatching = false;
}

// A connection that reported its end inside a dispatch is dropped after it.
void ScreenSaverDBus::TakeLostConnections() {
    if (sessionLost) {
        // Losing the session bus closes both connections, so a system loss flagged in the same
        // round is covered too.
        sessionLost = systemLost = false;
        Disconnect(0);
        ArmReconnect();
    } else if (systemLost) {
        systemLost = false;
        // The session connection and its names stay up; the retry brings back the system side.
        Disconnect(2);
        ArmReconnect();
    }
}

void ScreenSaverDBus::HandleReadable(int fd, ScreenSaverDBus* s) {
    if (!Report(s)) return;
    for (List<DBusWatchEntry>* list : {&s->sessionWatches, &s->systemWatches}) {
        DBusWatch* found = nullptr;
        // The search ends before the watch is handled, because handling can make libdbus add or
        // remove watches and so change the list being walked.
        for (ListNode<DBusWatchEntry>* n = list->head; n && !found; n = n->next)
            if (n->item && n->item->watch && dbus_watch_get_enabled(n->item->watch) &&
                dbus_watch_get_unix_fd(n->item->watch) == fd)
                found = n->item->watch;
        if (found && !dbus_watch_handle(found, DBUS_WATCH_READABLE)) LogMessage("Out of memory");
    }
    // Both connections are dispatched whichever one owned the socket; a null one is skipped. Lost
    // connections are taken last, when no dispatch is using them.
    s->Dispatch(s->session);
    s->Dispatch(s->system);
    s->TakeLostConnections();
}

void ScreenSaverDBus::HandleTimedOut(ScreenSaverDBus* s) {
    // When a dispatch is already running, its loop picks up the messages this time-out queued.
    if (!Report(s) || s->dispatching) return;
    s->Dispatch(s->session);
    s->Dispatch(s->system);
    s->TakeLostConnections();
}

void ScreenSaverDBus::HandleWritable(int fd, ScreenSaverDBus* s) {
    if (!Report(s)) return;
    for (List<DBusWatchEntry>* list : {&s->sessionWatches, &s->systemWatches}) {
        DBusWatch* found = nullptr;
        for (ListNode<DBusWatchEntry>* n = list->head; n && !found; n = n->next)
            if (n->item && n->item->watch && dbus_watch_get_enabled(n->item->watch) &&
                dbus_watch_get_unix_fd(n->item->watch) == fd)
                found = n->item->watch;
        if (found && !dbus_watch_handle(found, DBUS_WATCH_WRITABLE)) LogMessage("Out of memory\n");
    }
    // Writing calls for no dispatch here, but a loss flagged earlier is still acted on.
    s->TakeLostConnections();
}

void ScreenSaverDBus::DropInhibitorsOf(const char* name) {
    if (!name || inhibitors.empty()) return;
    // One client can hold several cookies, so the walk goes through the whole map. Erasing yields
    // the next valid position, so the iterator advances by hand in the other case alone.
    for (auto it = inhibitors.begin(); it != inhibitors.end();) {
        if (it->second == name)
            it = inhibitors.erase(it);
        else
            ++it;
    }
    // Suspension is lifted when the last holder is gone: if two clients inhibit the saver and one
    // leaves, the other's cookie keeps it suspended. The early return above leaves suspension
    // alone when there was no inhibitor to drop.
    if (inhibitors.empty() && gScreenSaver) gScreenSaver->SetSuspended(false);
}

DBusHandlerResult ScreenSaverDBus::HandleSessionSignal(DBusMessage* m) {
    if (IsLocalDisconnected(m)) {
        LogMessage(
            "Got disconnected from the session message bus; retrying to reconnect every 10 "
            "seconds");
        // Only flagged here, because this runs inside the dispatch of the very connection that
        // would be closed. TakeLostConnections acts on it afterwards.
        sessionLost = true;
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged") &&
        dbus_message_has_sender(m, DBUS_SERVICE_DBUS)) {
        // The bus sends the name, its old owner and its new owner. A client that leaves shows up
        // as ":1.42", ":1.42" and an empty string, and its inhibitors are dropped. The strings
        // point into the message and aren't freed here.
        const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        DBusError err;
        dbus_error_init(&err);
        if (!dbus_message_get_args(m, &err, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                                   DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID)) {
            LogMessage("Invalid NameOwnerChanged message");
            dbus_error_free(&err);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        // A unique name that went away takes every cookie it held.
        if (name && name[0] == ':' && newOwner && !*newOwner) DropInhibitorsOf(name);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    // Lets libdbus pass the message on, so method calls still reach the handler of the object
    // paths.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}
