// The methods of the screen-saver bus service and the system-bus signals
// it reacts to.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/callback.h"
#include "core/log.h"
#include "core/timer.h"
#include "services/dpms.h"
#include "services/screen_saver.h"
#include "services/screen_saver_dbus.h"

namespace {

constexpr uint64_t kStartDelayMs = 500;
constexpr const char* kIface = "org.freedesktop.ScreenSaver";
constexpr const char* kGnomeIface = "org.gnome.ScreenSaver";

// The saver starts from the main queue, so the lock's nested loop never
// runs inside a bus dispatch.
void StartSaverSoon() {
    // Without a saver or a timer nothing is scheduled, and the bus caller still gets its normal
    // answer.
    if (!gScreenSaver || !gTimer) return;
    gTimer->SetTimeout(kStartDelayMs, new Callback<ScreenSaver>(gScreenSaver, &ScreenSaver::Start));
}

void WakeForUserActivity() {
    DpmsOn();
    if (gScreenSaver) gScreenSaver->RestartTimer();
}

// Consumes the caller's reference to the reply on both outcomes, since libdbus holds its own on a
// queued message. A null reply is accepted and logged as lack of memory, so callers can pass the
// result of a dbus_message_new call straight in.
bool Send(DBusConnection* c, DBusMessage* reply) {
    bool ok = reply && dbus_connection_send(c, reply, nullptr);
    if (!ok) LogMessage("No memory");
    if (reply) dbus_message_unref(reply);
    return ok;
}

void ReplyEmpty(DBusConnection* c, DBusMessage* m) {
    // A caller that set the no-reply flag expects nothing, so no message is built.
    if (dbus_message_get_no_reply(m)) return;
    Send(c, dbus_message_new_method_return(m));
}

// T must have the width of the D-Bus type, because libdbus reads the value through its address:
// dbus_bool_t for a boolean, dbus_uint32_t for UINT32, and a char pointer for a string. Taking the
// value as a parameter gives it such an address even for constants.
template <class T>
void ReplyValue(DBusConnection* c, DBusMessage* m, int type, T value) {
    DBusMessage* r = dbus_message_new_method_return(m);
    // A message whose append failed must not be sent, so it is dropped here and the null goes to
    // Send, which logs the failure.
    if (r && !dbus_message_append_args(r, type, &value, DBUS_TYPE_INVALID)) {
        dbus_message_unref(r);
        r = nullptr;
    }
    Send(c, r);
}

// Turns a wrong argument type into an error reply. The found type is a D-Bus type code, for
// instance 115 ('s') for a string, or 0 when the argument is missing.
void ReplyTypeMismatch(DBusConnection* c, DBusMessage* m, int found) {
    LogMessage("Unsupported property type %d", found);
    char text[512];
    const char* path = dbus_message_get_path(m);
    snprintf(text, 511, "Type mismatch setting property with id %s", path ? path : "");
    LogMessage("%s", text);
    Send(c, dbus_message_new_error(m, "org.freedesktop.ScreenSaver.TypeMismatch", text));
}

// The type of argument i (0 when missing).
int ArgType(DBusMessage* m, int index) {
    DBusMessageIter it;
    if (!dbus_message_iter_init(m, &it)) return DBUS_TYPE_INVALID;
    // Stepping past the last argument fails: in a message with two arguments, index 2 fails on its
    // second step and gives DBUS_TYPE_INVALID.
    for (int i = 0; i < index; ++i)
        if (!dbus_message_iter_next(&it)) return DBUS_TYPE_INVALID;
    return dbus_message_iter_get_arg_type(&it);
}

// Call it only after ArgType confirmed the type at this index: dbus_message_iter_get_basic writes
// as many bytes as the wire type has, whatever T is, and the steps are not checked. A message
// without arguments gives a zero value.
template <class T>
T ArgValue(DBusMessage* m, int index) {
    DBusMessageIter it;
    T v{};
    if (!dbus_message_iter_init(m, &it)) return v;
    for (int i = 0; i < index; ++i) dbus_message_iter_next(&it);
    dbus_message_iter_get_basic(&it, &v);
    return v;
}

}  // namespace

// The document has to match the branches of HandleMessage: GetSessionIdleTime, Inhibit and
// UnInhibit are listed only for the freedesktop interface, and SetActive returns a boolean only
// there. The text is a string literal, so callers must not free it.
const char* ScreenSaverIntrospection() {
    return "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
           "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
           "<node>\n"
           "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
           "    <method name=\"Introspect\">\n"
           "      <arg name=\"data\" direction=\"out\" type=\"s\"/>\n"
           "    </method>\n"
           "  </interface>\n"
           "  <interface name=\"org.freedesktop.ScreenSaver\">\n"
           "    <method name=\"Lock\">\n"
           "    </method>\n"
           "    <method name=\"SimulateUserActivity\">\n"
           "    </method>\n"
           "    <method name=\"GetActive\">\n"
           "      <arg direction=\"out\" type=\"b\"/>\n"
           "    </method>\n"
           "    <method name=\"GetActiveTime\">\n"
           "      <arg name=\"seconds\" direction=\"out\" type=\"u\"/>\n"
           "    </method>\n"
           "    <method name=\"GetSessionIdleTime\">\n"
           "      <arg name=\"seconds\" direction=\"out\" type=\"u\"/>\n"
           "    </method>\n"
           "    <method name=\"SetActive\">\n"
           "      <arg direction=\"out\" type=\"b\"/>\n"
           "      <arg name=\"e\" direction=\"in\" type=\"b\"/>\n"
           "    </method>\n"
           "    <method name=\"Inhibit\">\n"
           "      <arg direction=\"out\" type=\"u\"/>\n"
           "      <arg name=\"application_name\" direction=\"in\" type=\"s\"/>\n"
           "      <arg name=\"reason_for_inhibit\" direction=\"in\" type=\"s\"/>\n"
           "    </method>\n"
           "    <method name=\"UnInhibit\">\n"
           "      <arg name=\"cookie\" direction=\"in\" type=\"u\"/>\n"
           "    </method>\n"
           "    <signal name=\"ActiveChanged\">\n"
           "      <arg type=\"b\"/>\n"
           "    </signal>\n"
           "  </interface>\n"
           "  <interface name=\"org.gnome.ScreenSaver\">\n"
           "    <method name=\"Lock\">\n"
           "    </method>\n"
           "    <method name=\"SimulateUserActivity\">\n"
           "    </method>\n"
           "    <method name=\"GetActive\">\n"
           "      <arg direction=\"out\" type=\"b\"/>\n"
           "    </method>\n"
           "    <method name=\"GetActiveTime\">\n"
           "      <arg name=\"seconds\" direction=\"out\" type=\"u\"/>\n"
           "    </method>\n"
           "    <method name=\"SetActive\">\n"
           "      <arg name=\"e\" direction=\"in\" type=\"b\"/>\n"
           "    </method>\n"
           "    <signal name=\"ActiveChanged\">\n"
           "      <arg type=\"b\"/>\n"
           "    </signal>\n"
           "  </interface>\n"
           "</node>\n";
}

// Filters by interface, then picks the method by name. HANDLED means the call was dealt with here,
// type errors included; after NOT_YET_HANDLED libdbus goes on to other handlers and, if none takes
// the call, replies with an unknown-method error itself.
DBusHandlerResult ScreenSaverDBus::HandleMessage(DBusConnection* c, DBusMessage* m) {
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* iface = dbus_message_get_interface(m);
    const char* member = dbus_message_get_member(m);
    if (!member) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (iface && strcmp(iface, DBUS_INTERFACE_INTROSPECTABLE) == 0) {
        if (strcmp(member, "Introspect") != 0) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        ReplyValue(c, m, DBUS_TYPE_STRING, ScreenSaverIntrospection());
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    // D-Bus lets a method call omit its interface; such a call is treated as one to the
    // freedesktop interface, so it gets the methods and reply forms of that one.
    const bool gnome = iface && strcmp(iface, kGnomeIface) == 0;
    if (iface && !gnome && strcmp(iface, kIface) != 0) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    auto is = [member](const char* name) { return strcmp(member, name) == 0; };

    if (is("Lock")) {
        ReplyEmpty(c, m);
        StartSaverSoon();
    } else if (is("SetActive")) {
        if (ArgType(m, 0) != DBUS_TYPE_BOOLEAN) {
            ReplyTypeMismatch(c, m, ArgType(m, 0));
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        const bool value = ArgValue<dbus_bool_t>(m, 0);
        bool result = true;
        // Starting is merely scheduled, so true is answered before the saver runs. Ending counts
        // as user activity, and a request to end a saver that is not active is the one case that
        // answers false.
        if (value)
            StartSaverSoon();
        else if (active)
            WakeForUserActivity();
        else
            result = false;
        // The GNOME form of SetActive has no out argument.
        if (gnome)
            ReplyEmpty(c, m);
        else
            ReplyValue<dbus_bool_t>(c, m, DBUS_TYPE_BOOLEAN, result ? TRUE : FALSE);
    } else if (is("GetActive")) {
        ReplyValue<dbus_bool_t>(c, m, DBUS_TYPE_BOOLEAN, active ? TRUE : FALSE);
    } else if (is("GetActiveTime")) {
        dbus_uint32_t seconds = 0;
        time_t now = time(nullptr);
        // The wall clock can be set back while the saver runs. With activeSince 1000 and now 990
        // the unsigned difference would come out as 4294967286 seconds, so a start in the future
        // gives 0, as does an inactive saver.
        if (!active || activeSince == 0)
            LogMessage("Time was not set");
        else if (activeSince > now)
            LogMessage("Time is in the future");
        else
            seconds = static_cast<dbus_uint32_t>(now - activeSince);
        ReplyValue(c, m, DBUS_TYPE_UINT32, seconds);
    } else if (is("GetSessionIdleTime") && !gnome) {
        dbus_uint32_t seconds =
            gScreenSaver ? IdleSecondsRounded(gScreenSaver->QueryIdleTime()) : 0;
        ReplyValue(c, m, DBUS_TYPE_UINT32, seconds);
    } else if (is("SimulateUserActivity")) {
        WakeForUserActivity();
        ReplyEmpty(c, m);
    } else if (is("Inhibit") && !gnome) {
        // Both strings must be present, but their text is not read; the inhibition is tied to the
        // sender instead.
        if (ArgType(m, 0) != DBUS_TYPE_STRING || ArgType(m, 1) != DBUS_TYPE_STRING) {
            ReplyTypeMismatch(c, m,
                              ArgType(m, 0) != DBUS_TYPE_STRING ? ArgType(m, 0) : ArgType(m, 1));
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        const char* sender = dbus_message_get_sender(m);
        // The counter starts at 0 and is raised first, so the first cookie is 1.
        dbus_uint32_t cookie = ++inhibitCounter;
        inhibitors[cookie] = sender ? sender : "";
        ReplyValue(c, m, DBUS_TYPE_UINT32, cookie);
        if (!inhibitors.empty() && gScreenSaver) gScreenSaver->SetSuspended(true);
    } else if (is("UnInhibit") && !gnome) {
        if (ArgType(m, 0) != DBUS_TYPE_UINT32) {
            ReplyTypeMismatch(c, m, ArgType(m, 0));
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        const dbus_uint32_t cookie = ArgValue<dbus_uint32_t>(m, 0);
        const char* sender = dbus_message_get_sender(m);
        auto it = inhibitors.find(cookie);
        // A cookie is released here only for the bus name that took it. An unknown or foreign
        // cookie changes nothing and still gets the empty reply.
        if (it != inhibitors.end() && sender && it->second == sender) inhibitors.erase(it);
        // With cookies 1 and 2 out, releasing 1 leaves the saver suspended; releasing 2 as well
        // resumes it.
        if (inhibitors.empty() && gScreenSaver) gScreenSaver->SetSuspended(false);
        ReplyEmpty(c, m);
    } else {
        // The freedesktop-only methods also end up here when called on the GNOME interface.
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    return DBUS_HANDLER_RESULT_HANDLED;
}

namespace {

// PropertiesChanged: (interface, {name: value}, [invalidated names]).
bool DecodePropertiesChanged(DBusMessage* m, bool* lid) {
    // The flag is set when LidIsClosed is named in either list and otherwise stays as the caller
    // initialized it; the value stored with the name is not read. False means the arguments do not
    // have the expected layout.
    DBusMessageIter it, dict, entry, names;
    if (!dbus_message_iter_init(m, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
        return false;
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return false;
    dbus_message_iter_recurse(&it, &dict);
    // An empty array gives a sub-iterator of invalid type, so the loop is skipped.
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
        dbus_message_iter_recurse(&dict, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) return false;
        const char* name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);
        if (name && strcmp(name, "LidIsClosed") == 0) *lid = true;
        dbus_message_iter_next(&dict);
    }
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return false;
    dbus_message_iter_recurse(&it, &names);
    while (dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING) {
        const char* name = nullptr;
        dbus_message_iter_get_basic(&names, &name);
        if (name && strcmp(name, "LidIsClosed") == 0) *lid = true;
        dbus_message_iter_next(&names);
    }
    return true;
}

}  // namespace

DBusHandlerResult ScreenSaverDBus::HandleSystemSignal(DBusMessage* m) {
    // libdbus makes up this signal locally when the link drops. Only the flag is set here; the
    // connection itself is left alone.
    if (dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected") &&
        dbus_message_has_path(m, DBUS_PATH_LOCAL)) {
        LogMessage(
            "Got disconnected from the system message bus; retrying to reconnect every 10 seconds");
        systemLost = true;
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    const char* ck = "org.freedesktop.ConsoleKit.Session";
    if (dbus_message_is_signal(m, ck, "Lock") || dbus_message_is_signal(m, ck, "Unlock"))
        return DBUS_HANDLER_RESULT_HANDLED;
    if (dbus_message_is_signal(m, ck, "ActiveChanged")) {
        const char* path = dbus_message_get_path(m);
        // The signal can concern another session, so the object path is compared; until
        // ckSessionPath is known nothing matches.
        if (ckSessionPath && path && strcmp(path, ckSessionPath) == 0) {
            DBusError err;
            dbus_error_init(&err);
            dbus_bool_t value = FALSE;
            if (!dbus_message_get_args(m, &err, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID)) {
                LogMessage("listener_dbus_handle_system_message(): %s raised:\n %s\n",
                           err.name ? err.name : "", err.message ? err.message : "");
                dbus_error_free(&err);
            }
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    // Going to sleep takes the same delayed start as Lock.
    if (dbus_message_is_signal(m, "org.freedesktop.UPower", "Sleeping")) {
        StartSaverSoon();
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus_message_is_signal(m, "org.freedesktop.UPower", "Resuming"))
        return DBUS_HANDLER_RESULT_HANDLED;
    if (dbus_message_is_signal(m, DBUS_INTERFACE_PROPERTIES, "PropertiesChanged")) {
        bool lid = false;
        // A malformed signal is logged and still counts as handled.
        if (!DecodePropertiesChanged(m, &lid))
            LogMessage("Failed to decode PropertiesChanged message.");
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}
