// A bus peer for tests of dar-od's bus calls: it owns a name and answers a
// method call only when the test tells it to; every other call is left
// unanswered, as a service that hangs would leave it. The tests that use it
// link libdbus.
#pragma once
#include <dbus/dbus.h>

#include <chrono>
#include <cstring>
#include <string>

namespace harness {

class BusPeer {
public:
    explicit BusPeer(const std::string& address) : conn_(Connect(address)) {}
    // A private connection to the bus at the address, registered; null
    // when it cannot be made.
    static DBusConnection* Connect(const std::string& address) {
        DBusError err;
        dbus_error_init(&err);
        DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
        if (c && !dbus_bus_register(c, &err)) {
            dbus_connection_close(c);
            dbus_connection_unref(c);
            c = nullptr;
        }
        dbus_error_free(&err);
        return c;
    }
    ~BusPeer() {
        if (!conn_) return;
        dbus_connection_close(conn_);
        dbus_connection_unref(conn_);
    }
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;
    bool ok() const { return conn_ != nullptr; }
    bool Own(const char* name) {
        return dbus_bus_request_name(conn_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
               DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    // The next method call of the member (the caller releases it), or null
    // after the time-out. Other calls on the way are dropped unanswered.
    DBusMessage* WaitCall(const char* member, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            dbus_connection_read_write(conn_, 20);
            while (DBusMessage* m = dbus_connection_pop_message(conn_)) {
                if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL &&
                    dbus_message_get_member(m) && !std::strcmp(dbus_message_get_member(m), member))
                    return m;
                dbus_message_unref(m);
            }
        }
        return nullptr;
    }
    void Reply(DBusMessage* call) { Send(dbus_message_new_method_return(call)); }
    void ReplyString(DBusMessage* call, const char* value) {
        DBusMessage* r = dbus_message_new_method_return(call);
        dbus_message_append_args(r, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
        Send(r);
    }
    void ReplyBoolean(DBusMessage* call, bool value) {
        DBusMessage* r = dbus_message_new_method_return(call);
        dbus_bool_t b = value ? TRUE : FALSE;
        dbus_message_append_args(r, DBUS_TYPE_BOOLEAN, &b, DBUS_TYPE_INVALID);
        Send(r);
    }
    void ReplyError(DBusMessage* call, const char* name, const char* text) {
        Send(dbus_message_new_error(call, name, text));
    }

private:
    void Send(DBusMessage* r) {
        dbus_connection_send(conn_, r, nullptr);
        dbus_connection_flush(conn_);
        dbus_message_unref(r);
    }
    DBusConnection* conn_ = nullptr;
};

}  // namespace harness
