// Calls on the session bus: the activation environment and method calls to
// the desktop's own services.
#include <cstdarg>

#include "zorcore/platform_log.h"
#include "zordbus.h"
#include "zordbus/bus.h"

namespace {

// The caller of zor_dbus_setenv has long had its result, so a failure can just be logged.
void OnSetenvReply(DBusMessage* reply, const char* error, void*) {
    if (!reply) ZorLog("UpdateActivationEnvironment failed: %s", error ? error : "no reply");
}

// A method call with its arguments, or null (with *result -2) when the
// arguments do not fit.
DBusMessage* NewSessionCall(const char* service, const char* path, const char* interface,
                            const char* method, int firstArgType, va_list ap, int* result) {
    *result = -2;
    // A null name, a failed allocation and arguments that can't be appended all leave *result at
    // -2. The caller starts and ends ap, as the list can't be started here.
    if (!service || !path || !interface || !method) return nullptr;
    DBusMessage* msg = dbus_message_new_method_call(service, path, interface, method);
    if (!msg) return nullptr;
    if (firstArgType != DBUS_TYPE_INVALID &&
        !dbus_message_append_args_valist(msg, firstArgType, ap)) {
        dbus_message_unref(msg);
        return nullptr;
    }
    *result = 0;
    return msg;
}

// Lives from the asynchronous call until OnSessionReply deletes it. The result field moves with
// the progress of the call: -1 until a bus is found, -2 if the message can't be built, -3 once it
// is handed over.
struct SessionRequest {
    ZorDBusReplyFunc func;
    void* data;
    int result;  // used when the call was not made
};

void OnSessionReply(DBusMessage* reply, const char*, void* data) {
    auto* r = static_cast<SessionRequest*>(data);
    // A reply means 0, whatever the field holds; otherwise the stage the call reached decides the
    // code.
    if (r->func) r->func(reply ? 0 : (r->result < 0 ? r->result : -3), reply, r->data);
    delete r;
}

}  // namespace

bool zor_dbus_setenv(const char* name, const char* value) {
    if (!name || !*name) return false;
    DBusConnection* bus = ZorSessionBus();
    if (!bus) return false;
    DBusMessage* msg =
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "UpdateActivationEnvironment");
    if (!msg) return false;
    DBusMessageIter it, dict, entry;
    dbus_message_iter_init_append(msg, &it);
    // libdbus takes the address of a string pointer, so the value needs a variable of its own;
    // null is sent as an empty string.
    const char* v = value ? value : "";
    // Builds an array with one name and value pair. The entry must be closed before the array
    // around it, and the first step that fails skips the rest.
    bool ok = dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{ss}", &dict) &&
              dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
              dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name) &&
              dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &v) &&
              dbus_message_iter_close_container(&dict, &entry) &&
              dbus_message_iter_close_container(&it, &dict);
    if (!ok) {
        dbus_message_unref(msg);
        return false;
    }
    // The bus answers when it can; nothing here needs the answer.
    ZorBusCallAsync(bus, msg, 1000, OnSetenvReply, nullptr);
    // True means the request was handed over. Later failures reach the log through OnSetenvReply,
    // once zor_dbus_dispatch runs.
    return true;
}

int liblazy_dbus_session_send_method_call(const char* service, const char* path,
                                          const char* interface, const char* method,
                                          DBusMessage** reply, int timeoutMs, int firstArgType,
                                          ...) {
    if (reply) *reply = nullptr;
    // Checked before the bus, so null names give -2 even when there is no session bus. The
    // asynchronous form looks for the bus first and gives -1 in that case.
    if (!service || !path || !interface || !method) return -2;
    DBusConnection* bus = ZorSessionBus();
    if (!bus) return -1;
    int made = 0;
    va_list ap;
    va_start(ap, firstArgType);
    DBusMessage* msg = NewSessionCall(service, path, interface, method, firstArgType, ap, &made);
    va_end(ap);
    if (!msg) return made;
    // A time of zero or less becomes 1000 ms. ZorBusCall releases msg whatever the outcome, so it
    // must not be touched afterwards.
    DBusMessage* r = ZorBusCall(bus, msg, timeoutMs > 0 ? timeoutMs : 1000, nullptr);
    if (!r) return -3;
    if (dbus_message_get_type(r) == DBUS_MESSAGE_TYPE_ERROR) {
        dbus_message_unref(r);
        return -3;
    }
    // A caller that passed no place for the reply can't release it, so that is done here.
    if (reply)
        *reply = r;
    else
        dbus_message_unref(r);
    return 0;
}

void liblazy_dbus_session_send_method_call_async(const char* service, const char* path,
                                                 const char* interface, const char* method,
                                                 int timeoutMs, ZorDBusReplyFunc func, void* data,
                                                 int firstArgType, ...) {
    // Each path below hands r to the queue exactly once, so OnSessionReply frees it and func gets
    // its answer from a later dispatch, bad arguments included.
    auto* r = new SessionRequest{func, data, -1};
    DBusConnection* bus = ZorSessionBus();
    if (!bus) {
        ZorBusFailLater("no session bus", OnSessionReply, r);
        return;
    }
    va_list ap;
    va_start(ap, firstArgType);
    DBusMessage* msg =
        NewSessionCall(service, path, interface, method, firstArgType, ap, &r->result);
    va_end(ap);
    if (!msg) {
        ZorBusFailLater("bad arguments", OnSessionReply, r);
        return;
    }
    // NewSessionCall left 0 here; from now on a missing reply means no answer or an error reply.
    r->result = -3;
    ZorBusCallAsync(bus, msg, timeoutMs > 0 ? timeoutMs : 1000, OnSessionReply, r);
}

// Looks at the first argument alone. Null gives -1, so the reply of a failed call can be passed in
// unchecked.
int zor_dbus_read_result_boolean(DBusMessage* reply) {
    if (!reply) return -1;
    DBusMessageIter it;
    if (!dbus_message_iter_init(reply, &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_BOOLEAN)
        return -1;
    // libdbus writes a whole dbus_bool_t, which is wider than a C++ bool usually is, so the
    // variable must have that type.
    dbus_bool_t b = FALSE;
    dbus_message_iter_get_basic(&it, &b);
    return b ? 1 : 0;
}
