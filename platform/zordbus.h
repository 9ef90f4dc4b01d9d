// The D-Bus part of the platform library (libzordbus): power management on
// the system bus (logind), the activation environment and method calls on
// the session bus. Every call has a time-out; the asynchronous forms return
// at once and hand their answer on from zor_dbus_dispatch.
#pragma once
#include <dbus/dbus.h>

// Power capabilities: 1 can, 0 cannot, -1 the service did not answer (the
// first such failure is logged as "... not available").
int dbus_UPower_CanStandby();
int dbus_UPower_CanSuspend();
int dbus_UPower_CanHibernate();
int dbus_CKit_CanStop();
int dbus_CKit_CanRestart();

// Power actions: null on success, else an error text (new[]; delete[] it).
char* dbus_UPower_Standby();
char* dbus_UPower_Suspend();
char* dbus_UPower_Hibernate();
char* dbus_CKit_Stop();
char* dbus_CKit_Restart();

// Asynchronous forms of the power calls. Each sends its request and
// returns at once; the answer is handed to the function exactly once, from
// a later zor_dbus_dispatch, also when there is no bus or no answer within
// the call's time.
typedef void (*ZorDBusCanFunc)(int can, void* data);
void dbus_UPower_CanSuspend_async(ZorDBusCanFunc func, void* data);
void dbus_UPower_CanHibernate_async(ZorDBusCanFunc func, void* data);
void dbus_CKit_CanStop_async(ZorDBusCanFunc func, void* data);
void dbus_CKit_CanRestart_async(ZorDBusCanFunc func, void* data);
// The error text is null on success; it is valid during the call only.
typedef void (*ZorDBusDoneFunc)(const char* error, void* data);
void dbus_UPower_Suspend_async(ZorDBusDoneFunc func, void* data);
void dbus_UPower_Hibernate_async(ZorDBusDoneFunc func, void* data);
void dbus_CKit_Stop_async(ZorDBusDoneFunc func, void* data);
void dbus_CKit_Restart_async(ZorDBusDoneFunc func, void* data);

// Sets one variable of the session bus's activation environment: the
// request is sent and not waited for (a refusal is logged when it comes).
// False (quietly) when there is no session bus or it cannot be sent.
bool zor_dbus_setenv(const char* name, const char* value);

// Calls method of interface at path of service on the session bus and waits
// at most timeoutMs for the reply. The arguments are pairs of a D-Bus type
// code and a pointer to the value (DBUS_TYPE_STRING with const char**, ...),
// ended by 0 (DBUS_TYPE_INVALID). Answers 0 on success with *reply set (the
// caller releases it with dbus_message_unref), else a negative number: -1 no
// session bus, -2 bad arguments, -3 no answer or an error reply.
int liblazy_dbus_session_send_method_call(const char* service, const char* path,
                                          const char* interface, const char* method,
                                          DBusMessage** reply, int timeoutMs, int firstArgType,
                                          ...);
// The asynchronous form: result and reply as above are handed to func
// exactly once, from a later zor_dbus_dispatch; the reply (null unless the
// result is 0) is released after func returns.
typedef void (*ZorDBusReplyFunc)(int result, DBusMessage* reply, void* data);
void liblazy_dbus_session_send_method_call_async(const char* service, const char* path,
                                                 const char* interface, const char* method,
                                                 int timeoutMs, ZorDBusReplyFunc func, void* data,
                                                 int firstArgType, ...);
// 1 when the reply's first argument is a true boolean, 0 when false, -1 when
// the reply holds no boolean.
int zor_dbus_read_result_boolean(DBusMessage* reply);

// The main loop's part of the asynchronous calls: the number of calls under
// way; the connection descriptors to watch for reading (at most max, the
// count is returned); the milliseconds until zor_dbus_dispatch is due
// without any descriptor being ready (-1: nothing under way, 0: now); and
// the dispatch itself, which hands on every answer that came.
int zor_dbus_pending_calls();
int zor_dbus_watch_fds(int* fds, int max);
long zor_dbus_next_due_ms();
void zor_dbus_dispatch();
