// Power management through logind (org.freedesktop.login1) on the system
// bus: what the machine can do, and doing it.
#include <cstring>
#include <string>

#include "zorcore/platform_log.h"
#include "zordbus.h"
#include "zordbus/bus.h"

namespace {

const char* const kService = "org.freedesktop.login1";
const char* const kPath = "/org/freedesktop/login1";
const char* const kInterface = "org.freedesktop.login1.Manager";
const int kTimeoutMs = 1500;

void LogUnavailable() {
    static bool logged = false;
    if (!logged) {
        logged = true;
        ZorLog("%s not available", kService);
    }
}

char* Copy(const std::string& s) {
    char* c = new char[s.size() + 1];
    std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

// "yes" and "challenge" (allowed after authentication) count as can.
int Can(const char* method) {
    DBusConnection* bus = ZorSystemBus();
    if (!bus) {
        LogUnavailable();
        return -1;
    }
    DBusMessage* msg = dbus_message_new_method_call(kService, kPath, kInterface, method);
    DBusMessage* reply = ZorBusCall(bus, msg, kTimeoutMs, nullptr);
    if (!reply) {
        LogUnavailable();
        return -1;
    }
    const char* answer = nullptr;
    int result = -1;
    if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &answer, DBUS_TYPE_INVALID) &&
        answer)
        result = (!std::strcmp(answer, "yes") || !std::strcmp(answer, "challenge")) ? 1 : 0;
    dbus_message_unref(reply);
    return result;
}

char* Do(const char* method) {
    DBusConnection* bus = ZorSystemBus();
    if (!bus) {
        LogUnavailable();
        return Copy(std::string(kService) + " not available");
    }
    DBusMessage* msg = dbus_message_new_method_call(kService, kPath, kInterface, method);
    dbus_bool_t interactive = TRUE;
    if (msg) dbus_message_append_args(msg, DBUS_TYPE_BOOLEAN, &interactive, DBUS_TYPE_INVALID);
    char* error = nullptr;
    DBusMessage* reply = ZorBusCall(bus, msg, kTimeoutMs * 4, &error);
    if (!reply) {
        ZorLog("%s.%s failed: %s", kInterface, method, error ? error : "no reply");
        return error ? error : Copy("no reply");
    }
    dbus_message_unref(reply);
    delete[] error;
    return nullptr;
}

}  // namespace

// Logind has no separate stand-by state: the lightest sleep is Suspend.
int dbus_UPower_CanStandby() { return 0; }
int dbus_UPower_CanSuspend() { return Can("CanSuspend"); }
int dbus_UPower_CanHibernate() { return Can("CanHibernate"); }
int dbus_CKit_CanStop() { return Can("CanPowerOff"); }
int dbus_CKit_CanRestart() { return Can("CanReboot"); }

char* dbus_UPower_Standby() { return Copy("stand-by is not supported"); }
char* dbus_UPower_Suspend() { return Do("Suspend"); }
char* dbus_UPower_Hibernate() { return Do("Hibernate"); }
char* dbus_CKit_Stop() { return Do("PowerOff"); }
char* dbus_CKit_Restart() { return Do("Reboot"); }
