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
// Capability queries wait this long; actions get four times as much, 6000 ms.
const int kTimeoutMs = 1500;

// The blocking and asynchronous paths share this flag, so the message appears once in the whole
// run.
void LogUnavailable() {
    static bool logged = false;
    if (!logged) {
        logged = true;
        ZorLog("%s not available", kService);
    }
}

// Callers of the public functions free the text with delete[], so it must come from new[]. The
// extra byte carries the terminating zero.
char* Copy(const std::string& s) {
    char* c = new char[s.size() + 1];
    std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

std::string Unavailable() { return std::string(kService) + " not available"; }

// The answer of a capability query: "yes" and "challenge" (allowed after
// authentication) count as can.
int ReadCan(DBusMessage* reply) {
    // The string stays inside the reply, so it must be compared before the reply is released. A
    // reply without a string gives -1; other answers, such as "no", give 0.
    const char* answer = nullptr;
    if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &answer, DBUS_TYPE_INVALID) ||
        !answer)
        return -1;
    return (!std::strcmp(answer, "yes") || !std::strcmp(answer, "challenge")) ? 1 : 0;
}

// The boolean tells logind that it may ask the user for authentication. Without memory the result
// is null, which both ZorBusCall and ZorBusCallAsync accept as a failed call.
DBusMessage* NewActionCall(const char* method) {
    DBusMessage* msg = dbus_message_new_method_call(kService, kPath, kInterface, method);
    dbus_bool_t interactive = TRUE;
    if (msg) dbus_message_append_args(msg, DBUS_TYPE_BOOLEAN, &interactive, DBUS_TYPE_INVALID);
    return msg;
}

// Blocks for up to kTimeoutMs. No bus, no reply and an error reply all end as -1, which callers
// can tell from a plain 0.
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
    const int result = ReadCan(reply);
    dbus_message_unref(reply);
    return result;
}

// Null means success, so each failure path must return a text, which the caller then owns.
char* Do(const char* method) {
    DBusConnection* bus = ZorSystemBus();
    if (!bus) {
        LogUnavailable();
        return Copy(Unavailable());
    }
    char* error = nullptr;
    DBusMessage* reply = ZorBusCall(bus, NewActionCall(method), kTimeoutMs * 4, &error);
    if (!reply) {
        ZorLog("%s.%s failed: %s", kInterface, method, error ? error : "no reply");
        // ZorBusCall's text is passed on without a copy. It is null when the message could not be
        // made, hence the substitute.
        return error ? error : Copy("no reply");
    }
    dbus_message_unref(reply);
    delete[] error;
    return nullptr;
}

// Carries the caller's function and data through the untyped data pointer of the bus layer.
// CanAsync allocates it and OnCanReply deletes it, which relies on the answer coming exactly once.
struct CanRequest {
    ZorDBusCanFunc func;
    void* data;
};

void OnCanReply(DBusMessage* reply, const char*, void* data) {
    auto* r = static_cast<CanRequest*>(data);
    if (!reply) LogUnavailable();
    // The reply is read but not released here: the dispatcher does that after this function
    // returns.
    if (r->func) r->func(reply ? ReadCan(reply) : -1, r->data);
    delete r;
}

void CanAsync(const char* method, ZorDBusCanFunc func, void* data) {
    auto* r = new CanRequest{func, data};
    DBusConnection* bus = ZorSystemBus();
    if (!bus) {
        // Even without a bus the answer goes through the queue, so func does not run inside the
        // caller's own call. OnCanReply then does the logging and reports -1.
        ZorBusFailLater("no bus", OnCanReply, r);
        return;
    }
    ZorBusCallAsync(bus, dbus_message_new_method_call(kService, kPath, kInterface, method),
                    kTimeoutMs, OnCanReply, r);
}

// The method pointer is kept until the answer comes, not copied, so it must outlive the call; the
// callers below pass string literals.
struct ActionRequest {
    const char* method;
    ZorDBusDoneFunc func;
    void* data;
    bool sent;
};

void OnActionReply(DBusMessage* reply, const char* error, void* data) {
    auto* r = static_cast<ActionRequest*>(data);
    // A null error means success to func, so a missing reply must carry some text.
    if (!error && !reply) error = "no reply";
    // Without a bus, DoAsync has already logged the failure, and sent is false to keep it from
    // being logged again.
    if (!reply && r->sent) ZorLog("%s.%s failed: %s", kInterface, r->method, error);
    if (r->func) r->func(reply ? nullptr : error, r->data);
    delete r;
}

void DoAsync(const char* method, ZorDBusDoneFunc func, void* data) {
    DBusConnection* bus = ZorSystemBus();
    auto* r = new ActionRequest{method, func, data, bus != nullptr};
    if (!bus) {
        LogUnavailable();
        // The temporary string lives until this call returns, and ZorBusFailLater keeps its own
        // copy of the text.
        ZorBusFailLater(Unavailable().c_str(), OnActionReply, r);
        return;
    }
    ZorBusCallAsync(bus, NewActionCall(method), kTimeoutMs * 4, OnActionReply, r);
}

}  // namespace

// Logind has no separate stand-by state: the lightest sleep is Suspend.
int dbus_UPower_CanStandby() { return 0; }
int dbus_UPower_CanSuspend() { return Can("CanSuspend"); }
int dbus_UPower_CanHibernate() { return Can("CanHibernate"); }
int dbus_CKit_CanStop() { return Can("CanPowerOff"); }
int dbus_CKit_CanRestart() { return Can("CanReboot"); }

// Copied to the heap because callers delete[] this text like that of the other actions.
char* dbus_UPower_Standby() { return Copy("stand-by is not supported"); }
char* dbus_UPower_Suspend() { return Do("Suspend"); }
char* dbus_UPower_Hibernate() { return Do("Hibernate"); }
char* dbus_CKit_Stop() { return Do("PowerOff"); }
char* dbus_CKit_Restart() { return Do("Reboot"); }

void dbus_UPower_CanSuspend_async(ZorDBusCanFunc func, void* data) {
    CanAsync("CanSuspend", func, data);
}
void dbus_UPower_CanHibernate_async(ZorDBusCanFunc func, void* data) {
    CanAsync("CanHibernate", func, data);
}
void dbus_CKit_CanStop_async(ZorDBusCanFunc func, void* data) {
    CanAsync("CanPowerOff", func, data);
}
void dbus_CKit_CanRestart_async(ZorDBusCanFunc func, void* data) {
    CanAsync("CanReboot", func, data);
}
void dbus_UPower_Suspend_async(ZorDBusDoneFunc func, void* data) { DoAsync("Suspend", func, data); }
void dbus_UPower_Hibernate_async(ZorDBusDoneFunc func, void* data) {
    DoAsync("Hibernate", func, data);
}
void dbus_CKit_Stop_async(ZorDBusDoneFunc func, void* data) { DoAsync("PowerOff", func, data); }
void dbus_CKit_Restart_async(ZorDBusDoneFunc func, void* data) { DoAsync("Reboot", func, data); }
