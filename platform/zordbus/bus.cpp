/*
 * Keeps one connection for each of the two buses in a global and makes blocking calls. A getter
 * drops a connection that was lost and connects again, so callers ask for it before a call instead
 * of storing the pointer. A failed attempt leaves null, and the next call tries again.
 */
#include "zordbus/bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

DBusConnection* gSystemBus = nullptr;
DBusConnection* gSessionBus = nullptr;

// Takes the global by reference, so that a lost connection is released and cleared in one step.
bool Alive(DBusConnection*& c) {
    if (c && !dbus_connection_get_is_connected(c)) {
        dbus_connection_unref(c);
        c = nullptr;
    }
    return c != nullptr;
}

}  // namespace

DBusConnection* ZorSystemBus() {
    if (Alive(gSystemBus)) return gSystemBus;
    DBusError err;
    dbus_error_init(&err);
    gSystemBus = dbus_bus_get(DBUS_BUS_SYSTEM, &err);
    dbus_error_free(&err);
    // libdbus by default ends the process when a bus connection is lost.
    if (gSystemBus) dbus_connection_set_exit_on_disconnect(gSystemBus, FALSE);
    return gSystemBus;
}

DBusConnection* ZorSessionBus() {
    if (Alive(gSessionBus)) return gSessionBus;
    std::string address;
    const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (env && *env) {
        address = env;
    } else {
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        struct stat st;
        if (!rt || !*rt) return nullptr;
        std::string socket = std::string(rt) + "/bus";
        if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return nullptr;
        address = "unix:path=" + socket;
    }
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
    // A private connection must be closed before its last reference goes; the shared one from
    // dbus_bus_get must not be closed by its users.
    if (c && !dbus_bus_register(c, &err)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    dbus_error_free(&err);
    if (c) dbus_connection_set_exit_on_disconnect(c, FALSE);
    gSessionBus = c;
    return c;
}

// An error text is new[] and passes to the caller. It stays null when msg or bus is null, so a
// null reply can come without a text.
DBusMessage* ZorBusCall(DBusConnection* bus, DBusMessage* msg, int timeoutMs, char** error) {
    if (error) *error = nullptr;
    if (!msg) return nullptr;
    if (!bus) {
        dbus_message_unref(msg);
        return nullptr;
    }
    DBusError err;
    dbus_error_init(&err);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, msg, timeoutMs, &err);
    dbus_message_unref(msg);
    if (!reply && error) {
        std::string text = err.message ? err.message : "no reply";
        *error = new char[text.size() + 1];
        text.copy(*error, text.size());
        (*error)[text.size()] = '\0';
    }
    dbus_error_free(&err);
    return reply;
}
